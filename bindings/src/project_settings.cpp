/*
 * Wraps the editor's ProjectSettings singleton, found once and cached, and its globalize_path,
 * which hands the path to the editor and returns the editor's answer.
 */
#include <kelvo/method_bind.hpp>
#include <kelvo/project_settings.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

const StringName &ProjectSettings::get_class_static()
{
    static const StringName name(U"ProjectSettings");
    return name;
}

ProjectSettings *ProjectSettings::get_singleton()
{
    // Asked once: the editor's singletons exist for as long as it runs.
    static ProjectSettings *const singleton = []() -> ProjectSettings * {
        const KXObjectPtr object = internal::kx.global_get_singleton(get_class_static()._native_ptr());
        if (object == nullptr) {
            return nullptr;
        }
        // Built only when the editor has the singleton. A null answer is cached like a found one,
        // so a missing singleton stays null for the rest of the run.
        static ProjectSettings wrapper(internal::wrap_existing, object);
        return &wrapper;
    }();
    return singleton;
}

String ProjectSettings::globalize_path(const String &p_path)
{
    static const internal::MethodBind method = internal::find_method_bind("ProjectSettings", "globalize_path");
    return internal::call_method<String>(method, _owner, p_path);
}

} // namespace kelvo
