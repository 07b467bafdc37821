// The editor's values as the host keeps them.
//
// Each builtin type is exactly one pointer to a shared, reference-counted
// payload, aligned as the interface's slots are, so an object of the type is
// itself a valid value slot of the extension interface (KX_VALUE_SLOT_SIZE
// bytes, of which a 32-bit build uses the first 4): a test may pass the address
// of a kelvo::host::String wherever a String slot is expected. Copies share
// the payload; the first change of a shared payload copies it first.
// A Value is likewise a valid variant slot (it fits in KX_VARIANT_SIZE bytes).
#pragma once

#include <kx/kx_extension.h>

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvo::host {

class Value;
class NestedValues;

// Text: a sequence of code points, counted as such. It is kept as UTF-8,
// the form in which almost every text arrives and leaves (libgit2's bytes,
// JSON), so that passing it through costs a copy, not a conversion; the
// rare text given as UTF-32 with code points that are not Unicode scalar
// values (surrogates, values past U+10FFFF) keeps those code points too.
class alignas(KX_SLOT_ALIGNMENT) String {
public:
    String() noexcept = default;
    String(std::u32string_view text);
    String(const char32_t *text) : String(std::u32string_view(text)) {}
    // Invalid UTF-8 sequences become U+FFFD.
    static String from_utf8(std::string_view utf8);

    String(const String &other) noexcept;
    String(String &&other) noexcept;
    String &operator=(const String &other) noexcept;
    String &operator=(String &&other) noexcept;
    ~String();

    std::u32string utf32() const;
    // Code points that are not scalar values are U+FFFD here.
    std::string utf8() const;
    // As utf8(), valid while the string is neither changed nor destroyed.
    std::string_view utf8_view() const noexcept;
    // In code points.
    std::size_t length() const noexcept;
    bool empty() const noexcept;
    void append(std::u32string_view text);

    friend bool operator==(const String &a, const String &b) noexcept;

private:
    struct Data;
    Data *data_ = nullptr;
};

// An interned name: equal names share one immortal entry, so comparison is
// a pointer comparison and copies cost nothing.
class alignas(KX_SLOT_ALIGNMENT) StringName {
public:
    StringName() noexcept = default;
    explicit StringName(std::string_view utf8);
    explicit StringName(const String &text);

    std::string utf8() const;
    String to_string() const;
    bool empty() const noexcept;

    friend bool operator==(const StringName &a, const StringName &b) noexcept { return a.entry_ == b.entry_; }

private:
    struct Entry;
    const Entry *entry_ = nullptr;
};

// An editor object as a value holds it: a plain pointer, no reference.
struct ObjectRef {
    KXObjectPtr object = nullptr;
    friend bool operator==(const ObjectRef &a, const ObjectRef &b) noexcept { return a.object == b.object; }
};

class alignas(KX_SLOT_ALIGNMENT) PackedByteArray {
public:
    PackedByteArray() noexcept = default;
    explicit PackedByteArray(const std::vector<std::uint8_t> &bytes);

    PackedByteArray(const PackedByteArray &other) noexcept;
    PackedByteArray(PackedByteArray &&other) noexcept;
    PackedByteArray &operator=(const PackedByteArray &other) noexcept;
    PackedByteArray &operator=(PackedByteArray &&other) noexcept;
    ~PackedByteArray();

    std::size_t size() const noexcept;
    const std::uint8_t *data() const noexcept;
    // Unshares the payload first; valid until the next resize.
    std::uint8_t *mutable_data();
    void resize(std::size_t size);
    std::vector<std::uint8_t> bytes() const;

    friend bool operator==(const PackedByteArray &a, const PackedByteArray &b) noexcept;

private:
    struct Data;
    Data *data_ = nullptr;
};

// An array of values, optionally typed: a typed array takes elements of its
// one type only.
class alignas(KX_SLOT_ALIGNMENT) Array {
public:
    Array() noexcept = default;
    Array(const Array &other) noexcept;
    Array(Array &&other) noexcept;
    Array &operator=(const Array &other) noexcept;
    Array &operator=(Array &&other) noexcept;
    ~Array();

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    const Value &operator[](std::size_t index) const;
    // Unshares the payload first; throws std::out_of_range.
    Value &at(std::size_t index);

    // False (and nothing changes) when a typed array is given a value of
    // another type, or when the index is past the end.
    bool push_back(const Value &value);
    bool insert(std::size_t index, const Value &value);

    // KX_VARIANT_TYPE_NIL for an untyped array.
    KXVariantType element_type() const noexcept;
    StringName element_class_name() const;
    // Only an empty, untyped array can be typed; false otherwise.
    bool set_typed(KXVariantType type, const StringName &class_name = {});
    // Takes the other array's elements and element type.
    void assign(const Array &other) noexcept;

    friend bool operator==(const Array &a, const Array &b) noexcept;

private:
    friend class NestedValues;
    struct Data;
    Data *data_ = nullptr;
};

// Keys to values, in insertion order.
class alignas(KX_SLOT_ALIGNMENT) Dictionary {
public:
    Dictionary() noexcept = default;
    Dictionary(const Dictionary &other) noexcept;
    Dictionary(Dictionary &&other) noexcept;
    Dictionary &operator=(const Dictionary &other) noexcept;
    Dictionary &operator=(Dictionary &&other) noexcept;
    ~Dictionary();

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    // nullptr when missing.
    const Value *find(const Value &key) const;
    // The value for a String key given as UTF-8; throws std::out_of_range.
    const Value &at(std::string_view key) const;
    // Inserts nil when missing. Unshares first; the reference stays valid
    // while the dictionary is not copied-and-changed or destroyed.
    Value &operator[](const Value &key);
    // These entries in their order. The keys must be distinct (a record's
    // field names), so that none is looked up.
    static Dictionary of_distinct_keys(std::initializer_list<std::pair<Value, Value>> entries);

    const Value &key_at(std::size_t index) const;
    const Value &value_at(std::size_t index) const;

    // Equal when both hold the same keys with equal values, in any order.
    friend bool operator==(const Dictionary &a, const Dictionary &b) noexcept;

private:
    friend class NestedValues;
    struct Data;
    Data *data_ = nullptr;
};

// One value of any editor type. The alternative's index is its KXVariantType.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, String, StringName, ObjectRef,
                                 Dictionary, Array, PackedByteArray>;

    Value() noexcept = default;
    Value(bool value) noexcept : storage_(value) {}
    // Every integer is kept as a 64-bit value, as the editor passes them.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T value) noexcept : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) noexcept : storage_(value) {}
    Value(String value) noexcept : storage_(std::move(value)) {}
    Value(const char32_t *text) : storage_(String(text)) {}
    Value(StringName value) noexcept : storage_(value) {}
    Value(ObjectRef value) noexcept : storage_(value) {}
    Value(Dictionary value) noexcept : storage_(std::move(value)) {}
    Value(Array value) noexcept : storage_(std::move(value)) {}
    Value(PackedByteArray value) noexcept : storage_(std::move(value)) {}
    // UTF-8 text; explicit so that a literal never turns into a bool.
    static Value text(std::string_view utf8) { return Value(String::from_utf8(utf8)); }

    KXVariantType type() const noexcept { return static_cast<KXVariantType>(storage_.index()); }
    bool is_nil() const noexcept { return storage_.index() == 0; }
    template <class T> bool is() const noexcept { return std::holds_alternative<T>(storage_); }
    // Throws std::bad_variant_access for another type.
    template <class T> const T &as() const { return std::get<T>(storage_); }
    template <class T> T &as() { return std::get<T>(storage_); }
    const Storage &storage() const noexcept { return storage_; }

    // How deep arrays and dictionaries (JSON arrays and objects) may nest in
    // a value that is converted to or from JSON: the value itself is level 1.
    // The conversions recurse once per level, so the bound keeps a deep
    // value from overflowing the stack.
    static constexpr std::size_t max_json_depth = 128;

    // Dictionary -> object (keys as text), arrays -> arrays (byte arrays as
    // arrays of numbers), String and StringName -> string, integers and
    // floats -> numbers, bool -> true/false, nil -> null, an object -> its
    // text. Throws std::length_error for a value nested deeper than
    // max_json_depth.
    nlohmann::ordered_json to_json() const;
    // Appends the compact text of to_json() (as dump() writes it, invalid
    // UTF-8 replaced) without building the JSON tree first: an answer of
    // thousands of records is written in one pass.
    void append_json_text(std::string &out) const;
    // The same text handed to `write` in pieces of some tens of kilobytes
    // as it is made, so that a large answer is never held whole. A value
    // nested deeper than max_json_depth throws before any piece is written.
    void write_json_text(const std::function<void(std::string_view)> &write) const;
    // object -> Dictionary with String keys, array -> untyped Array,
    // string -> String, integer -> int, other number -> float, bool, null.
    // Throws std::out_of_range for an unsigned integer above INT64_MAX, and
    // std::length_error for JSON nested deeper than max_json_depth.
    static Value from_json(const nlohmann::ordered_json &json);

    // The text the editor's print shows for this value (integers in decimal).
    std::string to_text() const;

    friend bool operator==(const Value &a, const Value &b) noexcept { return a.storage_ == b.storage_; }

private:
    Storage storage_;
};

// The name of a variant type, e.g. "String", "Dictionary".
std::string_view type_name(KXVariantType type) noexcept;

} // namespace kelvo::host
