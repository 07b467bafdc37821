/*
 * Wraps the editor's OS singleton and two of its methods; each method bind is resolved by name
 * once, on its first call.
 */
#include <kelvo/method_bind.hpp>
#include <kelvo/os.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

const StringName &OS::get_class_static()
{
    static const StringName name(U"OS");
    return name;
}

OS *OS::get_singleton()
{
    // Asked once: the editor's singletons exist for as long as it runs.
    static OS *const singleton = []() -> OS * {
        const KXObjectPtr object = internal::kx.global_get_singleton(get_class_static()._native_ptr());
        if (object == nullptr) {
            return nullptr;
        }
        // Built only when the editor has the singleton, as a function-local static around the
        // editor's object. A null answer is cached as well, so the editor is asked only once.
        static OS wrapper(internal::wrap_existing, object);
        return &wrapper;
    }();
    return singleton;
}

PackedByteArray OS::get_entropy(int32_t p_size)
{
    static const internal::MethodBind method = internal::find_method_bind("OS", "get_entropy");
    return internal::call_method<PackedByteArray>(method, _owner, p_size);
}

String OS::get_system_ca_certificates()
{
    static const internal::MethodBind method = internal::find_method_bind("OS", "get_system_ca_certificates");
    return internal::call_method<String>(method, _owner);
}

} // namespace kelvo
