// The editor's byte arrays.
#pragma once

#include <kelvo/value_slot.hpp>

#include <cstdint>

namespace kelvo {

class String;

class PackedByteArray {
public:
    PackedByteArray();
    PackedByteArray(const PackedByteArray &p_other);
    PackedByteArray(PackedByteArray &&p_other) noexcept;
    PackedByteArray &operator=(const PackedByteArray &p_other);
    PackedByteArray &operator=(PackedByteArray &&p_other) noexcept;
    ~PackedByteArray();

    int64_t size() const;
    bool is_empty() const { return size() == 0; }
    // New bytes are zero.
    void resize(int64_t p_size);

    // The bytes, nullptr when empty; valid until the array is resized,
    // changed or destroyed.
    const uint8_t *ptr() const;
    uint8_t *ptrw();
    // The byte at the index; 0 (reported) out of range.
    uint8_t operator[](int64_t p_index) const;

    // Two lower-case hexadecimal digits per byte.
    String hex_encode() const;

    void *_native_ptr() const noexcept { return const_cast<void *>(slot_.ptr()); }
    explicit PackedByteArray(internal::UninitializedTag) noexcept {}

private:
    internal::ValueSlot slot_;
};

} // namespace kelvo
