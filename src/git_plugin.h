#pragma once

#include "git_handle.h"

#include <kelvo/class_macros.hpp>
#include <kelvo/dictionary.hpp>
#include <kelvo/editor_vcs_interface.hpp>
#include <kelvo/string.hpp>
#include <kelvo/typed_array.hpp>

#include <git2.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// The user's credentials as the editor last handed them over; only the
// credentials callback reads them, during a network operation.
struct CredentialSet {
    kelvo::String username;
    kelvo::String password;
    kelvo::String ssh_public_key_path;
    kelvo::String ssh_private_key_path;
    kelvo::String ssh_passphrase;
};

// A single libgit2 status flag to the editor's kind of change.
using StatusChangeMap = std::unordered_map<std::uint32_t, std::int32_t>;

// The editor's kind of change for one part of a status entry (its
// working-tree flags or its index flags): the map's value for the part's
// highest flag that the map holds, which for a single flag is the flag's own.
// nullopt when the map holds none of its flags.
std::optional<std::int32_t> change_type_of(const StatusChangeMap &map, std::uint32_t part);

// The Git provider: the one object through which the editor uses Git. The
// editor creates it, hands it the credentials and the project folder, calls
// its operations on its own thread and frees it.
//
// Each operation lives in the source file of its topic (git_plugin_<topic>.cpp);
// this header declares them all.
class GitPlugin : public kelvo::EditorVCSInterface {
    KX_CLASS(GitPlugin, EditorVCSInterface)

public:
    // The source path that every report of the operations carries.
    static constexpr const char *source_file = "kelvo-git-plugin/src/git_plugin";

    GitPlugin();
    ~GitPlugin() override;

    // Answers true after pushing one error when the call failed: a code that
    // is neither 0 nor among `ignored`. The text is "GitPlugin: " + message +
    // "." [+ " Error " + code + ": " + libgit2's last error] + " in " + file +
    // ":" + operation + "#L" + line. Reads no field of the object; it runs on
    // the thread of the libgit2 call, before any other libgit2 call, because
    // libgit2 keeps its last error per thread.
    //
    // It runs after every libgit2 call, per commit of a history and per file,
    // hunk and line of a diff, so a success costs no editor value: the texts
    // are the call site's literals (UTF-8), and the editor's strings are made
    // only for a failure that is reported.
    static bool check_git_result(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                 const char *message, std::initializer_list<std::int32_t> ignored = {});
    // The same for a message that names the caller's input (a path, a
    // remote, a revision), made once per operation.
    static bool check_git_result(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                 const kelvo::String &message, std::initializer_list<std::int32_t> ignored = {});

    // The 23 operations of EditorVCSInterface, in slot order.
    bool _initialize(const kelvo::String &project_path) override;
    void _set_credentials(const kelvo::String &username, const kelvo::String &password,
                          const kelvo::String &ssh_public_key_path, const kelvo::String &ssh_private_key_path,
                          const kelvo::String &ssh_passphrase) override;
    kelvo::TypedArray<kelvo::Dictionary> _get_modified_files_data() override;
    void _stage_file(const kelvo::String &file_path) override;
    void _unstage_file(const kelvo::String &file_path) override;
    void _discard_file(const kelvo::String &file_path) override;
    void _commit(const kelvo::String &message) override;
    kelvo::TypedArray<kelvo::Dictionary> _get_diff(const kelvo::String &identifier, std::int32_t area) override;
    bool _shut_down() override;
    kelvo::String _get_vcs_name() override;
    kelvo::TypedArray<kelvo::Dictionary> _get_previous_commits(std::int32_t max_commits) override;
    kelvo::TypedArray<kelvo::String> _get_branch_list() override;
    kelvo::TypedArray<kelvo::String> _get_remotes() override;
    void _create_branch(const kelvo::String &branch_name) override;
    void _remove_branch(const kelvo::String &branch_name) override;
    void _create_remote(const kelvo::String &remote_name, const kelvo::String &remote_url) override;
    void _remove_remote(const kelvo::String &remote_name) override;
    kelvo::String _get_current_branch_name() override;
    bool _checkout_branch(const kelvo::String &branch_name) override;
    void _pull(const kelvo::String &remote) override;
    void _push(const kelvo::String &remote, bool force) override;
    void _fetch(const kelvo::String &remote) override;
    kelvo::TypedArray<kelvo::Dictionary> _get_line_diff(const kelvo::String &file_path,
                                                         const kelvo::String &text) override;

    // Writes the default .gitignore and .gitattributes into the directory, each
    // only when it is missing; only _initialize calls it, and chooses the
    // directory (the project folder, or the working directory of the
    // repository it found).
    void create_gitignore_and_gitattributes(const kelvo::String &directory);

    // The editor's records of a whole diff: one diff file per delta, with its
    // hunks and their lines; an empty array after a reported failure, never
    // part of a diff. The caller keeps ownership of the diff. Only _get_diff
    // calls it.
    kelvo::TypedArray<kelvo::Dictionary> _parse_diff(git_diff *diff);

protected:
    // GitPlugin binds no methods, properties or signals of its own.
    static void _bind_methods() {}

private:
    // Pushes the error text of check_git_result for a failure it reports.
    static void report_git_failure(std::int32_t code, const char *operation, const char *file, std::int32_t line,
                                   const kelvo::String &message);

    // libgit2 keeps the repository's index in memory from its first use and
    // writes it back whole, so an index that another program (the git
    // command line, a second editor) changed on disk since then would be
    // undone by the next write. The operations that write the index reload
    // it first; the file is read again only when it changed. Both answer
    // libgit2's result code.
    static int reload_index(git_index *index);
    static int reload_index(git_repository *repository);

    // The one check of the path that _stage_file, _unstage_file and
    // _discard_file act on, before they change anything: answers false, after
    // one error naming the operation, when the editor's text is empty, when
    // the path (without its trailing slashes) names nothing that the
    // operation could act on, or when looking that up failed (reported with
    // `lookup_line`).
    bool require_named_path(const char *operation, std::int32_t lookup_line, const kelvo::String &file_path,
                            std::string_view path);

    // Starts libgit2 and counts the start as one this object holds; answers
    // what git_libgit2_init answered. _initialize calls it once it is past
    // its empty-path check.
    int start_libgit2();

    // The one guard of every operation that reaches libgit2: answers false,
    // after one error naming the operation, while this object holds no start
    // of libgit2 (before _initialize got that far, or after _shut_down took
    // the last start away), so that libgit2 is never called while it is not
    // started. The operation then answers its failure result.
    bool require_libgit2(const char *operation) const;

    CredentialSet credentials;
    // What the last pull left: true after it merged, until _commit made a
    // merge commit or _initialize opened a repository. _commit does not go by
    // it: the repository's own MERGE_HEAD says whether a merge is in
    // progress, also one that another program, or an earlier run of the
    // editor, left, and none after the merge was aborted elsewhere.
    bool merge_commit_pending = false;
    RepositoryHandle repository;
    git_oid merge_source_id{};
    kelvo::String repository_path;
    StatusChangeMap status_change_map;

    // How many starts of libgit2 this object holds: one per _initialize that
    // started it, minus one per _shut_down that shut it down.
    std::uint32_t libgit2_starts = 0;
};
