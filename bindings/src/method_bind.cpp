/*
 * Resolves an editor method bind from class and method names and keeps the names for later
 * reports. A failed lookup is reported once, at resolution, and yields a null bind.
 */
#include <kelvo/method_bind.hpp>
#include <kelvo/string_name.hpp>

#include <string>

namespace kelvo::internal {

MethodBind find_method_bind(const char *p_class_name, const char *p_method_name) noexcept
{
    MethodBind method{p_class_name, p_method_name, nullptr};
    // Building the StringNames can throw, and that case is treated as a failed lookup.
    try {
        const StringName class_name(p_class_name);
        const StringName method_name(p_method_name);
        method.bind = kx.classdb_get_method_bind(class_name._native_ptr(), method_name._native_ptr(), 0);
    } catch (...) {
        method.bind = nullptr;
    }
    if (method.bind == nullptr) {
        report_missing_method(method);
    }
    return method;
}

void report_missing_method(const MethodBind &p_method) noexcept
{
    // If building the message throws, a fixed text without the names is reported instead.
    try {
        KELVO_BINDING_ERROR(std::string("The editor has no method ") + p_method.class_name + "." +
                            p_method.method_name + "; its calls are skipped.");
    } catch (...) {
        KELVO_BINDING_ERROR("The editor lacks a method; its calls are skipped.");
    }
}

} // namespace kelvo::internal
