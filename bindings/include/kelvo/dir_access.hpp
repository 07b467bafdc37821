// Folders and file removal, through the editor.
#pragma once

#include <kelvo/ref_counted.hpp>
#include <kelvo/string.hpp>

#include <cstdint>

namespace kelvo {

class DirAccess : public RefCounted {
public:
    using parent_type = RefCounted;

    static const StringName &get_class_static();

    // Deletes the file; answers the editor's error code (0 for success).
    static int64_t remove_absolute(const String &p_path);

    DirAccess(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : RefCounted(p_tag, p_owner) {}
};

} // namespace kelvo
