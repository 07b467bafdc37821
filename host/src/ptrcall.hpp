// Reading arguments and writing results in ptrcall form.
#pragma once

#include <kx/kx_extension.h>

#include <cstddef>
#include <utility>

namespace kelvo::host::detail {

// The interface's KX_TRUE and KX_FALSE are C casts, which this code's
// warnings refuse.
inline constexpr KXBool kx_true = 1;
inline constexpr KXBool kx_false = 0;

template <class T> const T &argument(const KXConstTypePtr *arguments, std::size_t index) noexcept {
    return *static_cast<const T *>(arguments[index]);
}

// One byte; any non-zero byte is true.
inline bool bool_argument(const KXConstTypePtr *arguments, std::size_t index) noexcept {
    return *static_cast<const KXBool *>(arguments[index]) != 0;
}

// The result slot holds an initialized value of the type; it is assigned.
template <class T> void set_result(KXTypePtr result, T value) {
    if (result != nullptr) {
        *static_cast<T *>(result) = std::move(value);
    }
}

inline void set_bool_result(KXTypePtr result, bool value) noexcept {
    if (result != nullptr) {
        *static_cast<KXBool *>(result) = value ? kx_true : kx_false;
    }
}

} // namespace kelvo::host::detail
