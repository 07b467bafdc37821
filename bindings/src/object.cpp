/*
 * Gives Object its class name, a get_class that asks the editor for the owner's class name, and an
 * instance id of 0 when there is no owner.
 */
#include <kelvo/interface_table.hpp>
#include <kelvo/object.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

using internal::kx;

const StringName &Object::get_class_static()
{
    static const StringName name(U"Object");
    return name;
}

Object::Object() : Object(get_class_static())
{
}

String Object::get_class() const
{
    return internal::object_class_name(_owner);
}

uint64_t Object::get_instance_id() const
{
    return _owner != nullptr ? kx.object_get_instance_id(_owner) : 0;
}

String internal::object_class_name(KXConstObjectPtr p_object)
{
    StringName name(internal::uninitialized);
    // When the editor reports a failure, the result is an empty string rather than an error.
    if (kx.object_get_class_name(p_object, kx.library, name._native_ptr()) == internal::false_byte) {
        // The editor filled nothing; the slot still needs a name to end.
        kx.string_name_new_with_utf8_chars_and_len(name._native_ptr(), "", 0);
    }
    return String(name);
}

} // namespace kelvo
