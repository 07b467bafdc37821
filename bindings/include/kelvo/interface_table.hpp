// The editor's functions, resolved once by name when the extension starts.
#pragma once

#include <kx/kx_extension.h>

namespace kelvo::internal {

// The editor's one-byte booleans. (The header's KX_TRUE and KX_FALSE are C
// casts, which C++ code here does not use.)
inline constexpr KXBool true_byte = 1;
inline constexpr KXBool false_byte = 0;

// One field per editor function: the field, its type and the name it is
// resolved by are one token, so the list in the interface header is the only
// list there is.
struct InterfaceTable {
#define KELVO_INTERFACE_FIELD(m_name) kx_##m_name##_fn m_name = nullptr;
    KX_INTERFACE_FUNCTIONS(KELVO_INTERFACE_FIELD)
#undef KELVO_INTERFACE_FIELD

    // The editor's token for this library, passed back wherever the editor
    // asks which library is speaking.
    KXClassLibraryPtr library = nullptr;

    // Wrapping a value of each type into a variant and back, asked once.
    KXVariantFromTypeConstructorFunc variant_from_type[KX_VARIANT_TYPE_MAX] = {};
    KXTypeFromVariantConstructorFunc variant_to_type[KX_VARIANT_TYPE_MAX] = {};
};

// Filled by InitObject::init; every other part of the binding reads it.
extern InterfaceTable kx;

} // namespace kelvo::internal
