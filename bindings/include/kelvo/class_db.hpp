// Registration of extension classes with the editor, and the virtual
// operations each class answers the editor's get-virtual lookup with.
#pragma once

#include <kelvo/class_instances.hpp>
#include <kelvo/init_object.hpp>
#include <kelvo/interface_table.hpp>
#include <kelvo/string_name.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvo {

class Wrapped;

class ClassDB {
public:
    // Registers T (declared with KX_CLASS) with the editor:
    //  1. T's class name is built, once;
    //  2. T's instance-binding callbacks are recorded under that name;
    //  3. the class is recorded with its parent and the level being
    //     initialized, at whose deinitialization it is unregistered again;
    //  4. the class-creation record is zero-filled, then given the flags
    //     (virtual, abstract 0, exposed, runtime), T's callbacks, null
    //     reference, unreference, get-virtual-call-data,
    //     call-virtual-with-data and get-RID entries, and the address of the
    //     class name as class user data, and handed to the editor;
    //  5. on the first registration of the load only, T's _bind_methods runs
    //     and then T's virtual operations are bound, in order.
    // A second registration calls the editor again and binds nothing again.
    template <class T>
    static void register_class(bool p_virtual = false, bool p_exposed = true, bool p_runtime = false);

    // Binds a virtual operation of an extension class to its call adapter;
    // p_hash is reserved (0). Binding a name twice is reported and keeps the
    // first.
    static void bind_virtual_method(const StringName &p_class, const StringName &p_method, KXClassCallVirtual p_call,
                                    uint32_t p_hash = 0);

    // The names bound for the class itself, in binding order.
    static std::vector<std::string> get_virtual_method_names(const StringName &p_class);
    // The instance-binding callbacks recorded for the class, or nullptr.
    static const KXInstanceBindingCallbacks *get_instance_binding_callbacks(const StringName &p_class);

    // The one get-virtual callback of every class: the adapter bound under
    // the name for the class (or, failing that, for its extension parents),
    // nullptr for any other name.
    static KXClassCallVirtual get_virtual_func(void *p_class_userdata, KXConstStringNamePtr p_name) noexcept;

    // The binding's per-level work, driven by the initialization object.
    static void _set_current_level(ModuleInitializationLevel p_level) noexcept;
    static void _initialize_level(ModuleInitializationLevel p_level) noexcept;
    static void _deinitialize_level(ModuleInitializationLevel p_level) noexcept;

private:
    static void record_class(const StringName &p_name, const StringName &p_parent,
                             const KXInstanceBindingCallbacks *p_binding_callbacks);
    static bool is_initialized(const StringName &p_name);
    static void mark_initialized(const StringName &p_name);
};

template <class T>
void ClassDB::register_class(bool p_virtual, bool p_exposed, bool p_runtime)
{
    static_assert(std::is_base_of_v<Wrapped, T>, "only classes derived from Object can be registered");
    static_assert(!std::is_abstract_v<T>, "a registered class must override every pure virtual");

    const StringName &class_name = T::get_class_static();
    const StringName &parent_name = T::parent_type::get_class_static();
    record_class(class_name, parent_name, T::_get_binding_callbacks());

    KXClassCreationInfo3 info;
    std::memset(&info, 0, sizeof(info));
    info.is_virtual = p_virtual ? internal::true_byte : internal::false_byte;
    info.is_abstract = internal::false_byte;
    info.is_exposed = p_exposed ? internal::true_byte : internal::false_byte;
    info.is_runtime = p_runtime ? internal::true_byte : internal::false_byte;
    info.set_func = &internal::instance_set;
    info.get_func = &internal::instance_get;
    info.get_property_list_func = &internal::instance_get_property_list;
    info.free_property_list_func = &internal::instance_free_property_list;
    info.property_can_revert_func = &internal::instance_property_can_revert;
    info.property_get_revert_func = &internal::instance_property_get_revert;
    info.validate_property_func = &internal::instance_validate_property;
    info.notification_func = &internal::instance_notification;
    info.to_string_func = &internal::instance_to_string;
    info.create_instance_func = &T::_create_instance_func;
    info.free_instance_func = &T::_free_instance_func;
    info.recreate_instance_func = &T::_recreate_instance_func;
    info.get_virtual_func = &ClassDB::get_virtual_func;
    info.class_userdata = const_cast<StringName *>(&class_name);
    internal::kx.classdb_register_extension_class3(internal::kx.library, class_name._native_ptr(),
                                                   parent_name._native_ptr(), &info);

    if (!is_initialized(class_name)) {
        // A class that does not declare its own hook would otherwise run its
        // parent's a second time.
        if (&T::_bind_methods != &T::parent_type::_bind_methods) {
            T::_bind_methods();
        }
        T::template register_virtuals<T>();
        mark_initialized(class_name);
    }
}

} // namespace kelvo
