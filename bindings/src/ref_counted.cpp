/*
 * Binds RefCounted's class name and its reference and unreference calls, which act on the owner
 * and return the editor's bool result; each method bind is found by name on first use.
 */
#include <kelvo/method_bind.hpp>
#include <kelvo/ref_counted.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

const StringName &RefCounted::get_class_static()
{
    static const StringName name(U"RefCounted");
    return name;
}

RefCounted::RefCounted() : RefCounted(get_class_static())
{
}

bool RefCounted::reference()
{
    static const internal::MethodBind method = internal::find_method_bind("RefCounted", "reference");
    return internal::call_method<bool>(method, _owner);
}

bool RefCounted::unreference()
{
    static const internal::MethodBind method = internal::find_method_bind("RefCounted", "unreference");
    return internal::call_method<bool>(method, _owner);
}

} // namespace kelvo
