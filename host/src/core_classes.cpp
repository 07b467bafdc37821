/*
 * Holds the fixed table of the editor's own classes, built once on first use, and searches it
 * linearly by name. find_core_method and derives_from walk the parent chain through
 * find_core_class until it answers nullptr. Object's empty parent names no class, which ends the
 * walk. Pointers into the table stay valid for the life of the process, since the vector is a
 * function-local static.
 */
#include "core_classes.hpp"

namespace kelvo::host::detail {
namespace {

const std::vector<CoreClass> &core_classes() {
    static const std::vector<CoreClass> classes{
        {"Object", "", true, false, object_methods()},
        {"RefCounted", "Object", true, true, ref_counted_methods()},
        {"EditorVCSInterface", "Object", true, false, vcs_interface_methods()},
        {"OS", "Object", false, false, os_methods()},
        {"ProjectSettings", "Object", false, false, project_settings_methods()},
        {"FileAccess", "RefCounted", false, true, file_access_methods()},
        {"DirAccess", "RefCounted", false, true, dir_access_methods()},
    };
    return classes;
}

} // namespace

const CoreClass *find_core_class(std::string_view name) noexcept {
    for (const auto &core_class : core_classes()) {
        if (core_class.name == name) {
            return &core_class;
        }
    }
    return nullptr;
}

const MethodBind *find_core_method(std::string_view class_name, std::string_view method) noexcept {
    // The class itself is searched before its parents, so a method shadows any parent method of
    // the same name.
    for (const CoreClass *core_class = find_core_class(class_name); core_class != nullptr;
         core_class = find_core_class(core_class->parent)) {
        for (const auto &bind : core_class->methods) {
            if (bind.name == method) {
                return &bind;
            }
        }
    }
    return nullptr;
}

bool derives_from(const CoreClass &core_class, std::string_view ancestor) noexcept {
    // The class counts as its own ancestor, so derives_from(x, x.name) is true.
    for (const CoreClass *current = &core_class; current != nullptr; current = find_core_class(current->parent)) {
        if (current->name == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace kelvo::host::detail
