// Storage shared by the value types: each one is exactly the opaque slot that
// the editor's value functions fill, so a pointer to the value is a pointer
// to its slot and values can be handed to the editor in place.
#pragma once

#include <kx/kx_extension.h>

#include <cstddef>

namespace kelvo::internal {

// Selects the constructor that leaves the slot for an editor function to
// fill (a conversion out of a variant, a name turned into text, ...).
struct UninitializedTag {
    explicit UninitializedTag() = default;
};
inline constexpr UninitializedTag uninitialized{};

template <std::size_t Size>
struct alignas(KX_SLOT_ALIGNMENT) OpaqueSlot {
    std::byte bytes[Size];

    void *ptr() noexcept { return bytes; }
    const void *ptr() const noexcept { return bytes; }
};

using ValueSlot = OpaqueSlot<KX_VALUE_SLOT_SIZE>;
using VariantSlot = OpaqueSlot<KX_VARIANT_SIZE>;
static_assert(sizeof(ValueSlot) == KX_VALUE_SLOT_SIZE && sizeof(VariantSlot) == KX_VARIANT_SIZE);

} // namespace kelvo::internal
