/*
 * Wraps the editor's byte array. Construction, copy, assignment and destruction each go through
 * the editor's functions. Size, resize, element access and hex encoding read through its size and
 * index functions. ptr and ptrw return null for an empty array instead of asking for index 0.
 */
#include <kelvo/error_report.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/packed_byte_array.hpp>
#include <kelvo/string.hpp>

#include <string>

namespace kelvo {

using internal::kx;

PackedByteArray::PackedByteArray()
{
    kx.packed_byte_array_new(_native_ptr());
}

PackedByteArray::PackedByteArray(const PackedByteArray &p_other)
{
    kx.packed_byte_array_new_copy(_native_ptr(), p_other._native_ptr());
}

// Byte arrays are shared copy-on-write inside the editor; a move is a cheap
// copy.
PackedByteArray::PackedByteArray(PackedByteArray &&p_other) noexcept
    : PackedByteArray(static_cast<const PackedByteArray &>(p_other))
{
}

PackedByteArray &PackedByteArray::operator=(const PackedByteArray &p_other)
{
    if (this != &p_other) {
        kx.packed_byte_array_destroy(_native_ptr());
        kx.packed_byte_array_new_copy(_native_ptr(), p_other._native_ptr());
    }
    return *this;
}

PackedByteArray &PackedByteArray::operator=(PackedByteArray &&p_other) noexcept
{
    return *this = static_cast<const PackedByteArray &>(p_other);
}

PackedByteArray::~PackedByteArray()
{
    kx.packed_byte_array_destroy(_native_ptr());
}

int64_t PackedByteArray::size() const
{
    return kx.packed_byte_array_size(_native_ptr());
}

void PackedByteArray::resize(int64_t p_size)
{
    // A negative size is reported and ignored, and the array keeps its current size.
    if (p_size < 0) {
        KELVO_BINDING_ERROR("PackedByteArray::resize: the size must not be negative.");
        return;
    }
    kx.packed_byte_array_resize(_native_ptr(), p_size);
}

const uint8_t *PackedByteArray::ptr() const
{
    // is_empty guards index 0, since an empty array has no element there.
    return is_empty() ? nullptr : kx.packed_byte_array_operator_index_const(_native_ptr(), 0);
}

uint8_t *PackedByteArray::ptrw()
{
    return is_empty() ? nullptr : kx.packed_byte_array_operator_index(_native_ptr(), 0);
}

uint8_t PackedByteArray::operator[](int64_t p_index) const
{
    const uint8_t *byte = kx.packed_byte_array_operator_index_const(_native_ptr(), p_index);
    // A null from the editor is taken as an index out of range. The report names the index and the
    // size, and 0 is returned as the byte.
    if (byte == nullptr) {
        KELVO_BINDING_ERROR(("PackedByteArray index " + String::num_int64(p_index) + " is out of range (size " +
                             String::num_int64(size()) + ").")
                                .utf8()
                                .view());
        return 0;
    }
    return *byte;
}

String PackedByteArray::hex_encode() const
{
    // Two lowercase hex digits per byte, high nibble first: byte 0xA7 gives "a7", so three bytes
    // give six characters.
    static constexpr char digits[] = "0123456789abcdef";
    const int64_t count = size();
    // Null for an empty array; the loop then runs zero times and never reads it.
    const uint8_t *bytes = ptr();
    std::string text;
    text.reserve(static_cast<size_t>(count) * 2);
    for (int64_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return String::utf8(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace kelvo
