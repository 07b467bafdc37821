// The builtin values: each one pointer to a shared payload (shared_payload.hpp).
#include <kelvo_host/value.hpp>

#include "dictionary_entries.hpp"
#include "shared_payload.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvo::host {

using detail::assign_shared;
using detail::move_shared;
using detail::release;
using detail::retain;
using detail::unshare;

// The interface hands out slots of fixed sizes; these types are the slots.
static_assert(sizeof(String) == KX_VALUE_SLOT_SIZE);
static_assert(sizeof(StringName) == KX_VALUE_SLOT_SIZE);
static_assert(sizeof(Array) == KX_VALUE_SLOT_SIZE);
static_assert(sizeof(Dictionary) == KX_VALUE_SLOT_SIZE);
static_assert(sizeof(PackedByteArray) == KX_VALUE_SLOT_SIZE);
static_assert(alignof(String) == KX_SLOT_ALIGNMENT && alignof(StringName) == KX_SLOT_ALIGNMENT &&
              alignof(Array) == KX_SLOT_ALIGNMENT && alignof(Dictionary) == KX_SLOT_ALIGNMENT &&
              alignof(PackedByteArray) == KX_SLOT_ALIGNMENT);
// Value need only fit inside a variant slot, not fill it, and may not ask for stricter alignment
// than the slot gives.
static_assert(sizeof(Value) <= KX_VARIANT_SIZE);
static_assert(alignof(Value) <= KX_SLOT_ALIGNMENT);
// The alternatives of Value::Storage are kept in KXVariantType order, so a variant's index is its
// type number; the checks below pin that for three of the types.
static_assert(std::variant_size_v<Value::Storage> == KX_VARIANT_TYPE_MAX);
static_assert(std::is_same_v<std::variant_alternative_t<KX_VARIANT_TYPE_STRING, Value::Storage>, String>);
static_assert(std::is_same_v<std::variant_alternative_t<KX_VARIANT_TYPE_OBJECT, Value::Storage>, ObjectRef>);
static_assert(
    std::is_same_v<std::variant_alternative_t<KX_VARIANT_TYPE_PACKED_BYTE_ARRAY, Value::Storage>, PackedByteArray>);

// ---------------------------------------------------------------- String

// The UTF-8 bytes follow the payload in the same allocation: a text costs
// one allocation, and answers hold tens of thousands of them.
struct String::Data : detail::SharedCount {
    // size counts the bytes stored after the struct and length the code points, so length()
    // answers without decoding; with odd code points, length is that of the original UTF-32, which
    // matches the bytes since each odd code point became one U+FFFD.
    std::size_t size = 0;   // bytes
    std::size_t length = 0; // code points
    // Only for a text with code points that are not scalar values: the
    // code points exactly (the bytes then hold U+FFFD for each of those).
    std::unique_ptr<std::u32string> odd_code_points;

    // One raw block holds the struct and then the bytes, with no terminating zero, so text()
    // relies on size instead. owners starts at 1, so the caller holds the only reference.
    static Data *make(std::string_view utf8, std::size_t length) {
        void *memory = ::operator new(sizeof(Data) + utf8.size());
        Data *data = ::new (memory) Data();
        data->size = utf8.size();
        data->length = length;
        std::memcpy(data->bytes(), utf8.data(), utf8.size());
        return data;
    }
    // release() ends a payload with delete, which runs ~Data and then hands the block from
    // ::operator new in make back to ::operator delete, so the trailing bytes are freed with it.
    static void operator delete(void *memory) noexcept { ::operator delete(memory); }

    // The bytes begin right past the struct, at this + 1, as make laid them out.
    char *bytes() noexcept { return reinterpret_cast<char *>(this + 1); }
    std::string_view text() const noexcept { return {reinterpret_cast<const char *>(this + 1), size}; }

private:
    // Private, so every Data comes from make and has its bytes behind it; unshare cannot build one
    // either, so a String's payload is never changed in place, and append builds a new one.
    Data() = default;
};

// An empty text keeps data_ null, which every reader takes as empty. Code points that are not
// scalar values, such as a lone 0xD800, are stored as U+FFFD in the bytes and kept exactly in
// odd_code_points; the unique_ptr frees the payload should that copy throw.
String::String(std::u32string_view text) {
    if (text.empty()) {
        return;
    }
    std::unique_ptr<Data> data(Data::make(detail::encode_utf8(text), text.size()));
    if (!std::all_of(text.begin(), text.end(), detail::is_scalar_value)) {
        data->odd_code_points = std::make_unique<std::u32string>(text);
    }
    data_ = data.release();
}

// Well-formed input is copied as it is, with count_code_points giving the length in one pass.
// Otherwise each bad byte becomes U+FFFD and the result is encoded again, so stored bytes are
// always well-formed: the bytes 'a', 0xFF, 'b' give length 3 and five stored bytes, U+FFFD taking
// three.
String String::from_utf8(std::string_view utf8) {
    String result;
    if (utf8.empty()) {
        return result;
    }
    const std::size_t length = detail::count_code_points(utf8);
    if (length != detail::invalid_utf8) {
        result.data_ = Data::make(utf8, length);
    } else {
        const std::u32string decoded = detail::decode_utf8(utf8);
        result.data_ = Data::make(detail::encode_utf8(decoded), decoded.size());
    }
    return result;
}

// Copies share the payload and add one owner; a moved-from String is left empty.
String::String(const String &other) noexcept : data_(retain(other.data_)) {}
String::String(String &&other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
String &String::operator=(const String &other) noexcept {
    assign_shared(data_, other.data_);
    return *this;
}
String &String::operator=(String &&other) noexcept {
    move_shared(data_, other.data_);
    return *this;
}
String::~String() {
    release(data_);
}

// Text built with odd code points answers them exactly; any other text decodes its stored bytes,
// which are well-formed, so nothing is replaced on the way back.
std::u32string String::utf32() const {
    if (data_ == nullptr) {
        return {};
    }
    if (data_->odd_code_points) {
        return *data_->odd_code_points;
    }
    return detail::decode_utf8(data_->text());
}

std::string String::utf8() const {
    return std::string(utf8_view());
}

// The view points into the payload and stays valid only while some String still holds that
// payload.
std::string_view String::utf8_view() const noexcept {
    return data_ == nullptr ? std::string_view{} : data_->text();
}

std::size_t String::length() const noexcept {
    return data_ == nullptr ? 0 : data_->length;
}

// Only a null payload has length 0, as both constructors leave empty text without one.
bool String::empty() const noexcept {
    return length() == 0;
}

// Goes through UTF-32 so odd code points on either side survive; the whole text is decoded and
// encoded again, and other Strings sharing the old payload keep the old text.
void String::append(std::u32string_view text) {
    if (!text.empty()) {
        *this = String(utf32() + std::u32string(text));
    }
}

bool operator==(const String &a, const String &b) noexcept {
    if (a.data_ == b.data_) {
        return true;
    }
    if (a.utf8_view() != b.utf8_view()) {
        return false;
    }
    // The same UTF-8 stands for different code points only where one of
    // them holds code points that are not scalar values.
    const std::u32string *odd_a = a.data_ == nullptr ? nullptr : a.data_->odd_code_points.get();
    const std::u32string *odd_b = b.data_ == nullptr ? nullptr : b.data_->odd_code_points.get();
    // Equal bytes with odd code points on only one side differ: a real U+FFFD and a lone surrogate
    // stored as U+FFFD have the same bytes but are not equal.
    if (odd_a == nullptr || odd_b == nullptr) {
        return odd_a == odd_b;
    }
    return *odd_a == *odd_b;
}

// ------------------------------------------------------- PackedByteArray

struct PackedByteArray::Data : detail::SharedCount {
    std::vector<std::uint8_t> bytes;
};

// An empty vector leaves data_ null; otherwise unshare makes the payload.
PackedByteArray::PackedByteArray(const std::vector<std::uint8_t> &bytes) {
    if (!bytes.empty()) {
        unshare(data_).bytes = bytes;
    }
}

PackedByteArray::PackedByteArray(const PackedByteArray &other) noexcept : data_(retain(other.data_)) {}
PackedByteArray::PackedByteArray(PackedByteArray &&other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
PackedByteArray &PackedByteArray::operator=(const PackedByteArray &other) noexcept {
    assign_shared(data_, other.data_);
    return *this;
}
PackedByteArray &PackedByteArray::operator=(PackedByteArray &&other) noexcept {
    move_shared(data_, other.data_);
    return *this;
}
PackedByteArray::~PackedByteArray() {
    release(data_);
}

std::size_t PackedByteArray::size() const noexcept {
    return data_ == nullptr ? 0 : data_->bytes.size();
}

// nullptr for an array with no payload. The pointer is not to be used after a later mutable_data
// or resize on this handle, which may copy the payload or reallocate its vector.
const std::uint8_t *PackedByteArray::data() const noexcept {
    return data_ == nullptr ? nullptr : data_->bytes.data();
}

// Copies the bytes first when another handle shares them, so writes stay with this handle; on an
// empty array it creates a payload with no bytes, and size() stays 0.
std::uint8_t *PackedByteArray::mutable_data() {
    return unshare(data_).bytes.data();
}

// Skipping an unchanged size avoids copying a shared payload; added bytes are zero.
void PackedByteArray::resize(std::size_t size) {
    if (size != this->size()) {
        unshare(data_).bytes.resize(size, 0);
    }
}

std::vector<std::uint8_t> PackedByteArray::bytes() const {
    return data_ == nullptr ? std::vector<std::uint8_t>{} : data_->bytes;
}

// Compares sizes and then bytes, so a null payload and an allocated one with no bytes compare
// equal.
bool operator==(const PackedByteArray &a, const PackedByteArray &b) noexcept {
    return a.data_ == b.data_ || std::equal(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// ---------------------------------------------------------- nested values

// Arrays and dictionaries inside one another would end with one destructor
// running inside the other, as deep as they nest, so a value nested some
// thousands of levels deep would overflow the stack. The last owner of a
// payload moves the arrays and dictionaries it holds out to a flat list
// first, and empties them the same way one after another, so every
// destructor ends a value that holds no further levels.
class NestedValues {
public:
    // Ends one owner's hold on an array or dictionary payload and leaves data null.
    template <class Payload> static void release(Payload *&data) noexcept;

private:
    using Pending = std::vector<Value>;
    // Only arrays and dictionaries can hold further levels; other values stay where they are.
    static bool nests(const Value &value) noexcept { return value.is<Array>() || value.is<Dictionary>(); }
    static void take_levels(Value &value, Pending &pending);
    static void take_levels(Array::Data &data, Pending &pending);
    static void take_levels(Dictionary::Data &data, Pending &pending);
};

// A shared payload only loses one owner here, since its other owners still read its values.
template <class Payload> void NestedValues::release(Payload *&data) noexcept {
    if (data == nullptr || data->owners.load(std::memory_order_acquire) != 1) {
        detail::release(std::exchange(data, nullptr));
        return;
    }
    // Only this owner is left, so nothing else reads the payload meanwhile.
    Pending pending;
    try {
        take_levels(*data, pending);
        // Each popped value ends at the close of its iteration, after its own nested values have
        // gone onto the list, so its destructor finds no deep levels. Trace: A holds B, which
        // holds C, each owned once; A gives up B, B gives up C, then B and C end one after
        // another.
        while (!pending.empty()) {
            Value value = std::move(pending.back());
            pending.pop_back();
            take_levels(value, pending);
        }
    } catch (const std::bad_alloc &) {
        // No room for the list: what is left ends the plain way, and may
        // recurse, which is no worse than before.
    }
    detail::release(std::exchange(data, nullptr));
}

// ----------------------------------------------------------------- Array

struct Array::Data : detail::SharedCount {
    // NIL means untyped; set_typed fills both fields once, and insert checks values only against
    // element_type.
    std::vector<Value> items;
    KXVariantType element_type = KX_VARIANT_TYPE_NIL;
    StringName element_class_name;
};

Array::Array(const Array &other) noexcept : data_(retain(other.data_)) {}
Array::Array(Array &&other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
Array &Array::operator=(const Array &other) noexcept {
    assign_shared(data_, other.data_);
    return *this;
}
Array &Array::operator=(Array &&other) noexcept {
    move_shared(data_, other.data_);
    return *this;
}
// Goes through NestedValues so deeply nested arrays end without deep recursion.
Array::~Array() {
    NestedValues::release(data_);
}

std::size_t Array::size() const noexcept {
    return data_ == nullptr ? 0 : data_->items.size();
}

// Reading never unshares, so a const lookup never copies.
const Value &Array::operator[](std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("array index out of range");
    }
    return data_->items[index];
}

// Unshares before handing out the reference, so a write through it reaches no other Array; the
// reference holds until this array next changes.
Value &Array::at(std::size_t index) {
    if (index >= size()) {
        throw std::out_of_range("array index out of range");
    }
    return unshare(data_).items[index];
}

bool Array::push_back(const Value &value) {
    return insert(size(), value);
}

// An index equal to size appends. The checks come before unshare, so a refused insert neither
// copies nor allocates: a value of another type put into an int array answers false and leaves it
// as it was.
bool Array::insert(std::size_t index, const Value &value) {
    const KXVariantType type = element_type();
    if (index > size() || (type != KX_VARIANT_TYPE_NIL && value.type() != type)) {
        return false;
    }
    auto &items = unshare(data_).items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), value);
    return true;
}

KXVariantType Array::element_type() const noexcept {
    return data_ == nullptr ? KX_VARIANT_TYPE_NIL : data_->element_type;
}

StringName Array::element_class_name() const {
    return data_ == nullptr ? StringName{} : data_->element_class_name;
}

// Only an empty, untyped array can be typed, with a type in [NIL, MAX). Passing NIL succeeds and
// leaves it untyped, so it can still be typed later.
bool Array::set_typed(KXVariantType type, const StringName &class_name) {
    if (!empty() || element_type() != KX_VARIANT_TYPE_NIL || type < KX_VARIANT_TYPE_NIL ||
        type >= KX_VARIANT_TYPE_MAX) {
        return false;
    }
    auto &data = unshare(data_);
    data.element_type = type;
    data.element_class_name = class_name;
    return true;
}

// Shares other's payload, as copy assignment does.
void Array::assign(const Array &other) noexcept {
    assign_shared(data_, other.data_);
}

// Items are compared in order; element type and class name take no part, so a typed and an untyped
// array with equal items are equal.
bool operator==(const Array &a, const Array &b) noexcept {
    if (a.data_ == b.data_) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a.data_->items[i] == b.data_->items[i])) {
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ Dictionary

struct Dictionary::Data : detail::SharedCount {
    // Entries are reached by key through find and by position through operator[], which key_at and
    // value_at use.
    detail::DictionaryEntries entries;
};

// A nested payload is opened only when this value is its sole owner; one still shared elsewhere
// just loses an owner when the value ends.
void NestedValues::take_levels(Value &value, Pending &pending) {
    if (value.is<Array>()) {
        Array &array = value.as<Array>();
        if (array.data_ != nullptr && array.data_->owners.load(std::memory_order_acquire) == 1) {
            take_levels(*array.data_, pending);
        }
    } else if (value.is<Dictionary>()) {
        Dictionary &dictionary = value.as<Dictionary>();
        if (dictionary.data_ != nullptr && dictionary.data_->owners.load(std::memory_order_acquire) == 1) {
            take_levels(*dictionary.data_, pending);
        }
    }
}

void NestedValues::take_levels(Array::Data &data, Pending &pending) {
    for (Value &item : data.items) {
        if (nests(item)) {
            pending.push_back(std::move(item));
        }
    }
}

// Keys can be arrays or dictionaries too, so both sides of each entry are taken out.
void NestedValues::take_levels(Dictionary::Data &data, Pending &pending) {
    for (std::size_t i = 0; i < data.entries.size(); ++i) {
        auto &[key, value] = data.entries[i];
        if (nests(key)) {
            pending.push_back(std::move(key));
        }
        if (nests(value)) {
            pending.push_back(std::move(value));
        }
    }
}

Dictionary::Dictionary(const Dictionary &other) noexcept : data_(retain(other.data_)) {}
Dictionary::Dictionary(Dictionary &&other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
Dictionary &Dictionary::operator=(const Dictionary &other) noexcept {
    assign_shared(data_, other.data_);
    return *this;
}
Dictionary &Dictionary::operator=(Dictionary &&other) noexcept {
    move_shared(data_, other.data_);
    return *this;
}
Dictionary::~Dictionary() {
    NestedValues::release(data_);
}

std::size_t Dictionary::size() const noexcept {
    return data_ == nullptr ? 0 : data_->entries.size();
}

// nullptr when the key is absent, including for a dictionary with no payload.
const Value *Dictionary::find(const Value &key) const {
    return data_ == nullptr ? nullptr : data_->entries.find(key);
}

// Takes the key as text and throws out_of_range naming it when absent.
const Value &Dictionary::at(std::string_view key) const {
    const Value *value = find(Value::text(key));
    if (value == nullptr) {
        throw std::out_of_range("dictionary has no key \"" + std::string(key) + "\"");
    }
    return *value;
}

// Unshares and adds the key when absent, so a lookup through this operator can grow the
// dictionary; the reference holds until the next change.
Value &Dictionary::operator[](const Value &key) {
    return unshare(data_).entries.find_or_add(key);
}

// Keys must be distinct; the assert checks it only in builds without NDEBUG. Even an empty list
// gives a payload.
Dictionary Dictionary::of_distinct_keys(std::initializer_list<std::pair<Value, Value>> entries) {
    Dictionary dictionary;
    auto &data = unshare(dictionary.data_);
    for (const auto &[key, value] : entries) {
        assert(data.entries.find(key) == nullptr);
        data.entries.add_new(key) = value;
    }
    return dictionary;
}

// Positions follow the order the entries keep; an index past the end throws.
const Value &Dictionary::key_at(std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("dictionary index out of range");
    }
    return data_->entries[index].first;
}

const Value &Dictionary::value_at(std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("dictionary index out of range");
    }
    return data_->entries[index].second;
}

// Each key of a is looked up in b, so order does not matter: {x:1, y:2} equals {y:2, x:1}.
bool operator==(const Dictionary &a, const Dictionary &b) noexcept {
    if (a.data_ == b.data_) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.data_->entries.size(); ++i) {
        const auto &[key, value] = a.data_->entries[i];
        const Value *other = b.find(key);
        if (other == nullptr || !(*other == value)) {
            return false;
        }
    }
    return true;
}

// ----------------------------------------------------------------- types

std::string_view type_name(KXVariantType type) noexcept {
    // With no default label, a compiler that checks enum switches can flag a type left out;
    // KX_VARIANT_TYPE_MAX and numbers outside the enum answer "unknown type".
    switch (type) {
    case KX_VARIANT_TYPE_NIL:
        return "Nil";
    case KX_VARIANT_TYPE_BOOL:
        return "bool";
    case KX_VARIANT_TYPE_INT:
        return "int";
    case KX_VARIANT_TYPE_FLOAT:
        return "float";
    case KX_VARIANT_TYPE_STRING:
        return "String";
    case KX_VARIANT_TYPE_STRING_NAME:
        return "StringName";
    case KX_VARIANT_TYPE_OBJECT:
        return "Object";
    case KX_VARIANT_TYPE_DICTIONARY:
        return "Dictionary";
    case KX_VARIANT_TYPE_ARRAY:
        return "Array";
    case KX_VARIANT_TYPE_PACKED_BYTE_ARRAY:
        return "PackedByteArray";
    case KX_VARIANT_TYPE_MAX:
        break;
    }
    return "unknown type";
}

} // namespace kelvo::host
