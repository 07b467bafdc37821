/*
 * Wraps the editor's FileAccess. open and file_exists are static calls made with no owner, while
 * the store and close calls act on this object's owner. Each method finds its editor method bind
 * by name on first use and keeps it in a function-local static.
 */
#include <kelvo/file_access.hpp>
#include <kelvo/method_bind.hpp>
#include <kelvo/string_name.hpp>

#include <cstdint>

namespace kelvo {

const StringName &FileAccess::get_class_static()
{
    static const StringName name(U"FileAccess");
    return name;
}

Ref<FileAccess> FileAccess::open(const String &p_path, ModeFlags p_mode_flags)
{
    static const internal::MethodBind method = internal::find_method_bind("FileAccess", "open");
    // The mode flags cross as int64, and the editor returns a raw object pointer that
    // Ref<FileAccess>::adopt wraps.
    const KXObjectPtr file =
        internal::call_method<KXObjectPtr>(method, nullptr, p_path, static_cast<int64_t>(p_mode_flags));
    return Ref<FileAccess>::adopt(file);
}

bool FileAccess::file_exists(const String &p_path)
{
    static const internal::MethodBind method = internal::find_method_bind("FileAccess", "file_exists");
    return internal::call_method<bool>(method, nullptr, p_path);
}

void FileAccess::store_string(const String &p_string)
{
    static const internal::MethodBind method = internal::find_method_bind("FileAccess", "store_string");
    internal::call_method<void>(method, _owner, p_string);
}

void FileAccess::store_buffer(const PackedByteArray &p_buffer)
{
    static const internal::MethodBind method = internal::find_method_bind("FileAccess", "store_buffer");
    internal::call_method<void>(method, _owner, p_buffer);
}

void FileAccess::close()
{
    static const internal::MethodBind method = internal::find_method_bind("FileAccess", "close");
    internal::call_method<void>(method, _owner);
}

} // namespace kelvo
