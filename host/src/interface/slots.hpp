// The host's value types live directly in the extension's slots.
#pragma once

#include <kelvo_host/value.hpp>

#include <new>

namespace kelvo::host::detail {

template <class T> T &slot(void *pointer) noexcept {
    return *static_cast<T *>(pointer);
}

template <class T> const T &slot(const void *pointer) noexcept {
    return *static_cast<const T *>(pointer);
}

// Builds a value in an uninitialized slot.
template <class T, class... Arguments> void construct_in(void *pointer, Arguments &&...arguments) {
    ::new (pointer) T(std::forward<Arguments>(arguments)...);
}

template <class T> void destroy_in(void *pointer) noexcept {
    static_cast<T *>(pointer)->~T();
}

} // namespace kelvo::host::detail
