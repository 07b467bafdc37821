#include <kelvo/construction_context.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/string_name.hpp>
#include <kelvo/wrapped.hpp>

namespace kelvo {

using internal::kx;

Wrapped::Wrapped(const StringName &p_editor_class)
{
    internal::ConstructionContext &context = internal::construction_context();
    if (context.reuse_object != nullptr) {
        _owner = context.reuse_object;
        context.reuse_object = nullptr;
    } else {
        _owner = kx.classdb_construct_object(p_editor_class._native_ptr());
    }
    if (context.class_name != nullptr) {
        kx.object_set_instance(_owner, context.class_name->_native_ptr(), this);
        context.class_name = nullptr;
    }
    if (context.binding_callbacks != nullptr) {
        kx.object_set_instance_binding(_owner, kx.library, this, context.binding_callbacks);
        context.binding_callbacks = nullptr;
    }
}

void Wrapped::_notificationv(int32_t, bool)
{
}

// The editor object belongs to the editor; an extension instance ends with
// it, not the other way round.
Wrapped::~Wrapped() = default;

} // namespace kelvo
