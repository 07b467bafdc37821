// The editor's own classes and their methods, reached by extensions through
// classdb_get_method_bind and object_method_bind_ptrcall.
#pragma once

#include <kx/kx_extension.h>

#include <string_view>
#include <vector>

namespace kelvo::host::detail {

class Object;

// Arguments and result in ptrcall form (see the interface header). `self` is
// null for a static method.
using MethodCall = void (*)(Object *self, const KXConstTypePtr *arguments, KXTypePtr result);

struct MethodBind {
    std::string_view class_name;
    std::string_view name;
    bool is_static = false;
    MethodCall call = nullptr;
};

struct CoreClass {
    std::string_view name;
    std::string_view parent; // empty for Object
    // Whether classdb_construct_object may build it; singletons and files
    // come only from the editor.
    bool constructible = false;
    bool reference_counted = false;
    std::vector<MethodBind> methods;
};

const CoreClass *find_core_class(std::string_view name) noexcept;
// Climbs the parents.
const MethodBind *find_core_method(std::string_view class_name, std::string_view method) noexcept;
bool derives_from(const CoreClass &core_class, std::string_view ancestor) noexcept;

// The methods of each class, defined beside their services.
std::vector<MethodBind> object_methods();
std::vector<MethodBind> ref_counted_methods();
std::vector<MethodBind> vcs_interface_methods();
std::vector<MethodBind> os_methods();
std::vector<MethodBind> project_settings_methods();
std::vector<MethodBind> file_access_methods();
std::vector<MethodBind> dir_access_methods();

} // namespace kelvo::host::detail
