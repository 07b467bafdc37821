// The editor's version-control provider interface: the 23 operations the
// editor calls, and the helpers that build the dictionaries it reads.
#pragma once

#include <kelvo/call_virtual.hpp>
#include <kelvo/class_db.hpp>
#include <kelvo/dictionary.hpp>
#include <kelvo/object.hpp>
#include <kelvo/string.hpp>
#include <kelvo/typed_array.hpp>

#include <cstdint>

// The operations in slot order; the virtuals below are declared, and bound,
// in this order.
#define KELVO_VCS_OPERATIONS(X)                                                                                        \
    X(_initialize)                                                                                                     \
    X(_set_credentials)                                                                                                \
    X(_get_modified_files_data)                                                                                        \
    X(_stage_file)                                                                                                     \
    X(_unstage_file)                                                                                                   \
    X(_discard_file)                                                                                                   \
    X(_commit)                                                                                                         \
    X(_get_diff)                                                                                                       \
    X(_shut_down)                                                                                                      \
    X(_get_vcs_name)                                                                                                   \
    X(_get_previous_commits)                                                                                           \
    X(_get_branch_list)                                                                                                \
    X(_get_remotes)                                                                                                    \
    X(_create_branch)                                                                                                  \
    X(_remove_branch)                                                                                                  \
    X(_create_remote)                                                                                                  \
    X(_remove_remote)                                                                                                  \
    X(_get_current_branch_name)                                                                                        \
    X(_checkout_branch)                                                                                                \
    X(_pull)                                                                                                           \
    X(_push)                                                                                                           \
    X(_fetch)                                                                                                          \
    X(_get_line_diff)

namespace kelvo {

// Subclasses write KX_CLASS(..., EditorVCSInterface) and override the operations.
// register_virtuals<T> below binds each operation by name, so an operation a subclass leaves alone
// keeps this class's default.
class EditorVCSInterface : public Object {
public:
    using parent_type = Object;

    // The editor's numbers for a change and for where it is.
    enum ChangeType {
        // create_status_file takes its change type as a plain int64_t, so a value reaches the
        // editor as its number; for example, CHANGE_TYPE_DELETED goes as 3.
        CHANGE_TYPE_NEW = 0,
        CHANGE_TYPE_MODIFIED = 1,
        CHANGE_TYPE_RENAMED = 2,
        CHANGE_TYPE_DELETED = 3,
        CHANGE_TYPE_TYPECHANGE = 4,
        CHANGE_TYPE_UNMERGED = 5,
    };
    // Passed by number as p_area to _get_diff (an int32_t) and to create_status_file (an int64_t);
    // for example, TREE_AREA_UNSTAGED arrives as 2.
    enum TreeArea {
        TREE_AREA_COMMIT = 0,
        TREE_AREA_STAGED = 1,
        TREE_AREA_UNSTAGED = 2,
    };

    // A KX_CLASS subclass's get_parent_class_static returns this name, because the macro calls
    // m_inherits::get_class_static().
    static const StringName &get_class_static();

    // The operations, in slot order. Each default answers the operation's
    // failure result: false, "", or an empty typed array.
    virtual bool _initialize(const String &p_project_path);
    virtual void _set_credentials(const String &p_username, const String &p_password,
                                  const String &p_ssh_public_key_path, const String &p_ssh_private_key_path,
                                  const String &p_ssh_passphrase);
    virtual TypedArray<Dictionary> _get_modified_files_data();
    virtual void _stage_file(const String &p_file_path);
    virtual void _unstage_file(const String &p_file_path);
    virtual void _discard_file(const String &p_file_path);
    virtual void _commit(const String &p_msg);
    // p_area is an int32_t here, while the helpers take 64-bit integers; any TreeArea value fits
    // either.
    virtual TypedArray<Dictionary> _get_diff(const String &p_identifier, int32_t p_area);
    virtual bool _shut_down();
    virtual String _get_vcs_name();
    virtual TypedArray<Dictionary> _get_previous_commits(int32_t p_max_commits);
    virtual TypedArray<String> _get_branch_list();
    virtual TypedArray<String> _get_remotes();
    virtual void _create_branch(const String &p_branch_name);
    virtual void _remove_branch(const String &p_branch_name);
    virtual void _create_remote(const String &p_remote_name, const String &p_remote_url);
    virtual void _remove_remote(const String &p_remote_name);
    virtual String _get_current_branch_name();
    virtual bool _checkout_branch(const String &p_branch_name);
    virtual void _pull(const String &p_remote);
    virtual void _push(const String &p_remote, bool p_force);
    virtual void _fetch(const String &p_remote);
    // Takes a file path and a text, and answers line dictionaries of the kind create_diff_line
    // builds.
    virtual TypedArray<Dictionary> _get_line_diff(const String &p_file_path, const String &p_text);

    // The editor's helpers, called on this object's own editor object; each
    // answers a new dictionary. Integers go to the editor as 64-bit values.
    Dictionary create_diff_line(int64_t p_new_line_no, int64_t p_old_line_no, const String &p_content,
                                const String &p_status);
    // Both start lines come before the two line counts, unlike create_diff_line, which puts the
    // new line number before the old one.
    Dictionary create_diff_hunk(int64_t p_old_start, int64_t p_new_start, int64_t p_old_lines, int64_t p_new_lines);
    Dictionary create_diff_file(const String &p_new_file, const String &p_old_file);
    Dictionary create_commit(const String &p_msg, const String &p_author, const String &p_id,
                             int64_t p_unix_timestamp, int64_t p_offset_minutes);
    // p_change_type takes a ChangeType value and p_area a TreeArea value; both enums convert
    // implicitly to int64_t.
    Dictionary create_status_file(const String &p_file_path, int64_t p_change_type, int64_t p_area);
    // The caller keeps the answer in place of the dictionary it passed.
    Dictionary add_diff_hunks_into_diff_file(const Dictionary &p_diff_file, const TypedArray<Dictionary> &p_diff_hunks);
    // Takes a hunk dictionary of the kind create_diff_hunk builds, and line dictionaries from
    // create_diff_line.
    Dictionary add_line_diffs_into_diff_hunk(const Dictionary &p_diff_hunk, const TypedArray<Dictionary> &p_line_diffs);

    // Binds the 23 operations of T, in slot order, to their call adapters.
    template <class T>
    static void register_virtuals()
    {
        // Object's virtuals are bound for T before the 23 operations.
        Object::register_virtuals<T>();
// #m_name gives the name the slot is bound under, for example "_commit". &T::m_name names T's
// override, or this class's default when T has none, so every operation gets a binding.
#define KELVO_BIND_VCS_OPERATION(m_name)                                                                               \
    ClassDB::bind_virtual_method(T::get_class_static(), #m_name, &call_virtual<&T::m_name>);
        // Expands to one bind_virtual_method call per entry of KELVO_VCS_OPERATIONS, in that
        // order. The helper macro is undefined right after, so its name goes no further than this
        // function.
        KELVO_VCS_OPERATIONS(KELVO_BIND_VCS_OPERATION)
#undef KELVO_BIND_VCS_OPERATION
    }

protected:
    // Protected, so only subclasses construct it. A KX_CLASS subclass is built by
    // construct_instance, which runs its default constructor and, through it, this one.
    EditorVCSInterface();
};

} // namespace kelvo
