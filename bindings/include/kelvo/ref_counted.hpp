// Editor objects that live as long as someone holds a reference.
#pragma once

#include <kelvo/object.hpp>

namespace kelvo {

class RefCounted : public Object {
public:
    using parent_type = Object;

    static const StringName &get_class_static();

    // The editor's RefCounted.reference: true when a reference was taken.
    bool reference();
    // The editor's RefCounted.unreference: true when that was the last
    // reference and the object must now be destroyed.
    bool unreference();

    RefCounted(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : Object(p_tag, p_owner) {}

protected:
    RefCounted();
    explicit RefCounted(const StringName &p_editor_class) : Object(p_editor_class) {}
};

} // namespace kelvo
