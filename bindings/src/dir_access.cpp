/*
 * Binds DirAccess's class name and its static remove_absolute, which is called with no owner
 * object and returns the editor's int64 result as is.
 */
#include <kelvo/dir_access.hpp>
#include <kelvo/method_bind.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

const StringName &DirAccess::get_class_static()
{
    static const StringName name(U"DirAccess");
    return name;
}

int64_t DirAccess::remove_absolute(const String &p_path)
{
    static const internal::MethodBind method = internal::find_method_bind("DirAccess", "remove_absolute");
    return internal::call_method<int64_t>(method, nullptr, p_path);
}

} // namespace kelvo
