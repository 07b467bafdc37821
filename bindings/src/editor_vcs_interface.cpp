/*
 * Gives EditorVCSInterface a base whose virtual hooks do nothing: each returns false, an empty
 * string, an empty typed array, or nothing at all. The create_ and add_ helpers forward to editor
 * methods that act on this object's owner. They build the Dictionary records the hooks return,
 * where a diff file holds hunks and each hunk holds line diffs. Each helper looks up its method
 * bind by class and method name once, in a function-local static on its first call, and reuses it
 * after that.
 */
#include <kelvo/editor_vcs_interface.hpp>
#include <kelvo/method_bind.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {

const StringName &EditorVCSInterface::get_class_static()
{
    static const StringName name(U"EditorVCSInterface");
    return name;
}

// Hands this class's name, taken from get_class_static, to Object's name-taking constructor, in
// the same way Object's default constructor does.
EditorVCSInterface::EditorVCSInterface() : Object(get_class_static())
{
}

// The default reports that nothing was initialized.
bool EditorVCSInterface::_initialize(const String &)
{
    return false;
}

void EditorVCSInterface::_set_credentials(const String &, const String &, const String &, const String &,
                                          const String &)
{
}

// An empty typed array stands for no modified files.
TypedArray<Dictionary> EditorVCSInterface::_get_modified_files_data()
{
    return {};
}

void EditorVCSInterface::_stage_file(const String &)
{
}

void EditorVCSInterface::_unstage_file(const String &)
{
}

void EditorVCSInterface::_discard_file(const String &)
{
}

void EditorVCSInterface::_commit(const String &)
{
}

TypedArray<Dictionary> EditorVCSInterface::_get_diff(const String &, int32_t)
{
    return {};
}

// Returns false by default, like _initialize.
bool EditorVCSInterface::_shut_down()
{
    return false;
}

// An empty string is the default name.
String EditorVCSInterface::_get_vcs_name()
{
    return {};
}

TypedArray<Dictionary> EditorVCSInterface::_get_previous_commits(int32_t)
{
    return {};
}

TypedArray<String> EditorVCSInterface::_get_branch_list()
{
    return {};
}

TypedArray<String> EditorVCSInterface::_get_remotes()
{
    return {};
}

void EditorVCSInterface::_create_branch(const String &)
{
}

void EditorVCSInterface::_remove_branch(const String &)
{
}

void EditorVCSInterface::_create_remote(const String &, const String &)
{
}

void EditorVCSInterface::_remove_remote(const String &)
{
}

String EditorVCSInterface::_get_current_branch_name()
{
    return {};
}

// Returns false by default: no branch was checked out.
bool EditorVCSInterface::_checkout_branch(const String &)
{
    return false;
}

void EditorVCSInterface::_pull(const String &)
{
}

void EditorVCSInterface::_push(const String &, bool)
{
}

void EditorVCSInterface::_fetch(const String &)
{
}

TypedArray<Dictionary> EditorVCSInterface::_get_line_diff(const String &, const String &)
{
    return {};
}

// Both line numbers and the two strings go to the editor as given; the editor builds the line-diff
// dictionary.
Dictionary EditorVCSInterface::create_diff_line(int64_t p_new_line_no, int64_t p_old_line_no, const String &p_content,
                                                const String &p_status)
{
    static const internal::MethodBind method = internal::find_method_bind("EditorVCSInterface", "create_diff_line");
    return internal::call_method<Dictionary>(method, _owner, p_new_line_no, p_old_line_no, p_content, p_status);
}

// The four counts go to the editor in parameter order: old start, new start, old lines, new lines.
Dictionary EditorVCSInterface::create_diff_hunk(int64_t p_old_start, int64_t p_new_start, int64_t p_old_lines,
                                                int64_t p_new_lines)
{
    static const internal::MethodBind method = internal::find_method_bind("EditorVCSInterface", "create_diff_hunk");
    return internal::call_method<Dictionary>(method, _owner, p_old_start, p_new_start, p_old_lines, p_new_lines);
}

Dictionary EditorVCSInterface::create_diff_file(const String &p_new_file, const String &p_old_file)
{
    static const internal::MethodBind method = internal::find_method_bind("EditorVCSInterface", "create_diff_file");
    return internal::call_method<Dictionary>(method, _owner, p_new_file, p_old_file);
}

// The timestamp and the offset in minutes cross as int64 values, and the editor shapes them into
// the commit record.
Dictionary EditorVCSInterface::create_commit(const String &p_msg, const String &p_author, const String &p_id,
                                             int64_t p_unix_timestamp, int64_t p_offset_minutes)
{
    static const internal::MethodBind method = internal::find_method_bind("EditorVCSInterface", "create_commit");
    return internal::call_method<Dictionary>(method, _owner, p_msg, p_author, p_id, p_unix_timestamp,
                                             p_offset_minutes);
}

Dictionary EditorVCSInterface::create_status_file(const String &p_file_path, int64_t p_change_type, int64_t p_area)
{
    static const internal::MethodBind method = internal::find_method_bind("EditorVCSInterface", "create_status_file");
    return internal::call_method<Dictionary>(method, _owner, p_file_path, p_change_type, p_area);
}

// Returns the dictionary the editor hands back with the hunks added; the argument is passed by
// const reference.
Dictionary EditorVCSInterface::add_diff_hunks_into_diff_file(const Dictionary &p_diff_file,
                                                             const TypedArray<Dictionary> &p_diff_hunks)
{
    static const internal::MethodBind method =
        internal::find_method_bind("EditorVCSInterface", "add_diff_hunks_into_diff_file");
    return internal::call_method<Dictionary>(method, _owner, p_diff_file, p_diff_hunks);
}

// Same pattern one level down: line diffs go into a hunk, and that hunk then goes into a file
// through the method above.
Dictionary EditorVCSInterface::add_line_diffs_into_diff_hunk(const Dictionary &p_diff_hunk,
                                                             const TypedArray<Dictionary> &p_line_diffs)
{
    static const internal::MethodBind method =
        internal::find_method_bind("EditorVCSInterface", "add_line_diffs_into_diff_hunk");
    return internal::call_method<Dictionary>(method, _owner, p_diff_hunk, p_line_diffs);
}

} // namespace kelvo
