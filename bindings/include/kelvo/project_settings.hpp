// The editor's project settings.
#pragma once

#include <kelvo/object.hpp>
#include <kelvo/string.hpp>

namespace kelvo {

class ProjectSettings : public Object {
public:
    using parent_type = Object;

    static const StringName &get_class_static();

    // The editor's "ProjectSettings" singleton, nullptr when it has none.
    static ProjectSettings *get_singleton();

    // The absolute file-system path of a "res://" path.
    String globalize_path(const String &p_path);

    ProjectSettings(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : Object(p_tag, p_owner) {}
};

} // namespace kelvo
