// The root of the editor's classes.
#pragma once

#include <kelvo/string.hpp>
#include <kelvo/wrapped.hpp>

#include <cstdint>

namespace kelvo {

class StringName;

class Object : public Wrapped {
public:
    using parent_type = Wrapped;

    static const StringName &get_class_static();

    // The object's class as the editor names it (an extension class's own
    // name for an extension instance).
    String get_class() const;
    uint64_t get_instance_id() const;

    // Class registration calls these on the registered class; a class binds
    // its methods and its virtual operations by hiding them.
    static void _bind_methods() {}
    template <class T>
    static void register_virtuals()
    {
    }

    Object(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : Wrapped(p_tag, p_owner) {}

protected:
    Object();
    explicit Object(const StringName &p_editor_class) : Wrapped(p_editor_class) {}
};

namespace internal {
// The class of an editor object as the editor's get_class answers it; empty
// for nullptr.
String object_class_name(KXConstObjectPtr p_object);
} // namespace internal

} // namespace kelvo
