// Files, through the editor.
#pragma once

#include <kelvo/packed_byte_array.hpp>
#include <kelvo/ref.hpp>
#include <kelvo/ref_counted.hpp>
#include <kelvo/string.hpp>

namespace kelvo {

class FileAccess : public RefCounted {
public:
    using parent_type = RefCounted;

    enum ModeFlags {
        READ = 1,
        WRITE = 2,
        READ_WRITE = 3,
        WRITE_READ = 7,
    };

    static const StringName &get_class_static();

    // The opened file, or an empty Ref when the editor could not open it.
    // WRITE and WRITE_READ create the file.
    static Ref<FileAccess> open(const String &p_path, ModeFlags p_mode_flags);
    static bool file_exists(const String &p_path);

    void store_string(const String &p_string);
    void store_buffer(const PackedByteArray &p_buffer);
    // The data is in the file afterwards; dropping the last reference closes
    // the file as well.
    void close();

    FileAccess(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : RefCounted(p_tag, p_owner) {}
};

} // namespace kelvo
