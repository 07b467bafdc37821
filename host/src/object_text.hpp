// The text of an object pointer held in a value.
#pragma once

#include <kx/kx_extension.h>

#include <string>

namespace kelvo::host::detail {

// "<null>" for a null pointer, "<Object#unknown>" for a pointer that is not
// an object of the living editor.
std::string object_text(KXObjectPtr object);

} // namespace kelvo::host::detail
