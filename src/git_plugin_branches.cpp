// Local branches: _get_branch_list, _create_branch, _remove_branch, _checkout_branch, _get_current_branch_name.
// Remote-tracking branches are never listed, looked up, deleted or checked out.
#include "git_plugin.h"
#include "utf8_buffer.h"

using kelvo::String;
using kelvo::TypedArray;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t branch_iterator_line = 266;
constexpr std::int32_t next_branch_line = 271;
constexpr std::int32_t branch_name_line = 275;
constexpr std::int32_t head_commit_id_line = 290;
constexpr std::int32_t head_commit_line = 293;
constexpr std::int32_t create_branch_line = 296;
constexpr std::int32_t find_branch_to_remove_line = 306;
constexpr std::int32_t delete_branch_line = 307;
constexpr std::int32_t repository_head_line = 345;
constexpr std::int32_t resolve_head_line = 353;
constexpr std::int32_t current_branch_name_line = 356;
constexpr std::int32_t find_branch_to_checkout_line = 553;
constexpr std::int32_t branch_tip_line = 557;
constexpr std::int32_t checkout_tree_line = 561;
constexpr std::int32_t set_head_line = 562;

// A safe checkout and nothing else: local changes that it would overwrite
// make it fail rather than be lost; no paths, callbacks or baseline.
git_checkout_options branch_checkout_options()
{
    static_assert(GIT_CHECKOUT_SAFE == 0);
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    return options;
}

} // namespace

TypedArray<String> GitPlugin::_get_branch_list()
{
    if (!require_libgit2("_get_branch_list")) {
        return {};
    }

    BranchIteratorHandle branches;
    if (check_git_result(git_branch_iterator_new(branches.out(), repository.get(), GIT_BRANCH_LOCAL),
                         "_get_branch_list", source_file, branch_iterator_line, "Could not create branch iterator",
                         {})) {
        return {};
    }

    TypedArray<String> names;
    // Each pass's reference replaces the previous one, which is released then.
    ReferenceHandle branch;
    while (true) {
        git_branch_t type{}; // only local branches are asked for
        const int next = git_branch_next(branch.out(), &type, branches.get());
        if (next == GIT_ITEROVER) {
            break;
        }
        // Any other failure ends the listing as every other failure here
        // does, reported and empty: a list cut short would look complete and
        // hide branches from the user.
        if (check_git_result(next, "_get_branch_list", source_file, next_branch_line, "Could not get next branch",
                             {})) {
            return {};
        }

        const char *name = nullptr; // borrowed from the reference
        if (check_git_result(git_branch_name(&name, branch.get()), "_get_branch_list", source_file,
                             branch_name_line, "Could not get branch name", {})) {
            return {};
        }
        // Only a sure 1 puts a branch in front. A HEAD that cannot be read
        // (a negative answer) names no branch, so the branch keeps its place
        // among the others rather than be shown as the current one or be
        // left out; _get_current_branch_name reports the unreadable HEAD.
        if (git_branch_is_head(branch.get()) == 1) {
            names.push_front(String::utf8(name));
        } else {
            names.push_back(String::utf8(name));
        }
    }
    return names;
}

void GitPlugin::_create_branch(const String &branch_name)
{
    if (!require_libgit2("_create_branch")) {
        return;
    }
    const std::optional<Utf8Buffer> name = Utf8Buffer::of(branch_name, "_create_branch");
    if (!name) {
        return;
    }

    // Through the current branch, or directly when HEAD is detached.
    git_oid head_id{};
    if (check_git_result(git_reference_name_to_id(&head_id, repository.get(), "HEAD"), "_create_branch", source_file,
                         head_commit_id_line, "Could not get HEAD commit ID", {})) {
        return;
    }

    CommitHandle head_commit;
    if (check_git_result(git_commit_lookup(head_commit.out(), repository.get(), &head_id), "_create_branch",
                         source_file, head_commit_line, "Could not lookup HEAD commit", {})) {
        return;
    }

    // Never forced, so an existing branch keeps its commit. The new branch is
    // not checked out.
    ReferenceHandle branch;
    check_git_result(git_branch_create(branch.out(), repository.get(), name->get(), head_commit.get(), 0),
                     "_create_branch", source_file, create_branch_line, "Could not create branch from HEAD", {});
}

void GitPlugin::_remove_branch(const String &branch_name)
{
    if (!require_libgit2("_remove_branch")) {
        return;
    }

    const std::optional<Utf8Buffer> name = Utf8Buffer::of(branch_name, "_remove_branch");
    if (!name) {
        return;
    }
    ReferenceHandle branch;
    if (check_git_result(git_branch_lookup(branch.out(), repository.get(), name->get(), GIT_BRANCH_LOCAL),
                         "_remove_branch", source_file, find_branch_to_remove_line,
                         "Could not find branch " + branch_name, {})) {
        return;
    }

    // libgit2 refuses to delete the branch that HEAD is on.
    check_git_result(git_branch_delete(branch.get()), "_remove_branch", source_file, delete_branch_line,
                     "Could not delete branch reference of " + branch_name, {});
}

bool GitPlugin::_checkout_branch(const String &branch_name)
{
    if (!require_libgit2("_checkout_branch")) {
        return false;
    }

    const std::optional<Utf8Buffer> name = Utf8Buffer::of(branch_name, "_checkout_branch");
    if (!name) {
        return false;
    }
    ReferenceHandle branch;
    if (check_git_result(git_branch_lookup(branch.out(), repository.get(), name->get(), GIT_BRANCH_LOCAL),
                         "_checkout_branch", source_file, find_branch_to_checkout_line, "Could not find branch",
                         {})) {
        return false;
    }
    // "refs/heads/" and the short name, borrowed from the branch reference,
    // which is held until the end.
    const char *full_name = git_reference_name(branch.get());

    // The commit at the branch's tip, asked for by the full reference name:
    // in git's revision syntax a tag of the same short name comes before the
    // branch, and its tree would be checked out under the branch's HEAD.
    ObjectHandle tip;
    if (check_git_result(git_revparse_single(tip.out(), repository.get(), full_name), "_checkout_branch",
                         source_file, branch_tip_line, "Could not find branch head", {})) {
        return false;
    }

    // The tree goes first: when it cannot be checked out, HEAD still names
    // the branch whose files the working tree holds.
    const git_checkout_options options = branch_checkout_options();
    if (check_git_result(git_checkout_tree(repository.get(), tip.get(), &options), "_checkout_branch", source_file,
                         checkout_tree_line, "Could not checkout branch tree", {})) {
        return false;
    }

    // A symbolic HEAD: the next commit advances this branch.
    return !check_git_result(git_repository_set_head(repository.get(), full_name), "_checkout_branch", source_file,
                             set_head_line, "Could not set head", {});
}

// _push and _pull take their branch from here too, through the same virtual
// operation that the editor calls.
String GitPlugin::_get_current_branch_name()
{
    if (!require_libgit2("_get_current_branch_name")) {
        return {};
    }

    ReferenceHandle head;
    if (check_git_result(git_repository_head(head.out(), repository.get()), "_get_current_branch_name", source_file,
                         repository_head_line, "Could not find repository HEAD", {GIT_ENOTFOUND, GIT_EUNBORNBRANCH})) {
        return {};
    }
    if (!head) {
        return {}; // no HEAD, or a branch without commits yet: no branch to name
    }

    ReferenceHandle resolved;
    if (check_git_result(git_reference_resolve(resolved.out(), head.get()), "_get_current_branch_name", source_file,
                         resolve_head_line, "Could not resolve HEAD reference", {})) {
        return {};
    }

    // A detached HEAD is no branch: libgit2 refuses it here, and the report
    // tells the user why no branch is named.
    const char *name = nullptr; // borrowed from the resolved reference
    if (check_git_result(git_branch_name(&name, resolved.get()), "_get_current_branch_name", source_file,
                         current_branch_name_line, "Could not get branch name from current branch reference", {})) {
        return {};
    }
    return String::utf8(name);
}
