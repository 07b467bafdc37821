// The C++ side of an editor object.
#pragma once

#include <kx/kx_extension.h>

#include <cstdint>

namespace kelvo {

class StringName;

namespace internal {
// Selects the constructor that wraps an editor object that already exists
// (a singleton, a file the editor opened) without attaching anything to it.
struct WrapExistingTag {
    explicit WrapExistingTag() = default;
};
inline constexpr WrapExistingTag wrap_existing{};
} // namespace internal

class Wrapped {
public:
    Wrapped(const Wrapped &) = delete;
    Wrapped &operator=(const Wrapped &) = delete;

    // The virtual members come in this order, ahead of every derived
    // class's own: the extension-class test, the notification dispatch, the
    // destructor.
    virtual bool _is_extension_class() const { return false; }
    virtual void _notificationv(int32_t p_what, bool p_reversed = false);
    virtual ~Wrapped();

    // The editor object this wraps.
    KXObjectPtr _owner = nullptr;

protected:
    // For an extension instance: takes the calling thread's construction
    // context. With an object to reuse in it, wraps that object; otherwise
    // has the editor construct a new object of p_editor_class. Then attaches
    // this instance under the context's class name and sets the instance
    // binding with the context's callbacks, clearing each as it is used.
    explicit Wrapped(const StringName &p_editor_class);
    Wrapped(internal::WrapExistingTag, KXObjectPtr p_owner) noexcept : _owner(p_owner) {}
};

} // namespace kelvo
