// The editor's arrays of variants, optionally typed.
#pragma once

#include <kelvo/value_slot.hpp>
#include <kelvo/variant.hpp>

#include <cstdint>

namespace kelvo {

class StringName;

class Array {
public:
    Array();
    Array(const Array &p_other);
    Array(Array &&p_other) noexcept;
    // Takes the other array's elements and element type.
    Array &operator=(const Array &p_other);
    Array &operator=(Array &&p_other) noexcept;
    ~Array();

    int64_t size() const;
    bool is_empty() const { return size() == 0; }

    // The element in place. An index out of range is reported, and the
    // reference is then to a scratch value that belongs to no array.
    Variant &operator[](int64_t p_index);
    // A copy of the element; nil (reported) for an index out of range.
    Variant operator[](int64_t p_index) const;

    // A typed array refuses (and the editor reports) elements of another
    // type.
    void push_back(const Variant &p_value);
    void push_front(const Variant &p_value);
    // p_index from 0 to size().
    void insert(int64_t p_index, const Variant &p_value);

    bool is_typed() const;
    Variant::Type get_typed_builtin() const;
    // Only for an empty, untyped array.
    void set_typed(Variant::Type p_type);

    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    explicit Array(internal::UninitializedTag) noexcept {}

private:
    internal::ValueSlot slot_;
};

} // namespace kelvo
