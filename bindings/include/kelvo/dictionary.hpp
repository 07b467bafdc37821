// The editor's dictionaries: variant keys to variant values, in insertion
// order.
#pragma once

#include <kelvo/value_slot.hpp>
#include <kelvo/variant.hpp>

#include <cstdint>

namespace kelvo {

class Dictionary {
public:
    Dictionary();
    Dictionary(const Dictionary &p_other);
    Dictionary(Dictionary &&p_other) noexcept;
    Dictionary &operator=(const Dictionary &p_other);
    Dictionary &operator=(Dictionary &&p_other) noexcept;
    ~Dictionary();

    int64_t size() const;
    bool is_empty() const { return size() == 0; }

    // The value for the key in place; a missing key is inserted as nil.
    Variant &operator[](const Variant &p_key);

    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    explicit Dictionary(internal::UninitializedTag) noexcept {}

private:
    internal::ValueSlot slot_;
};

} // namespace kelvo
