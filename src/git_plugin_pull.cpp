// Pull and merge: _pull.
#include "callbacks.h"
#include "fetch_options.h"
#include "git_plugin.h"
#include "network_messages.h"
#include "utf8_buffer.h"

#include <kelvo/utility_functions.hpp>

using kelvo::String;
using kelvo::UtilityFunctions;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t lookup_line = 427;
constexpr std::int32_t connect_line = 438;
constexpr std::int32_t fetch_line = 450;
constexpr std::int32_t fetch_head_line = 453;
constexpr std::int32_t merge_commit_line = 461;
constexpr std::int32_t analysis_line = 467;
constexpr std::int32_t head_line = 474;
constexpr std::int32_t lookup_oid_line = 477;
constexpr std::int32_t fast_forward_checkout_line = 480;
constexpr std::int32_t move_head_line = 483;
constexpr std::int32_t fast_forward_cleanup_line = 486;
constexpr std::int32_t merge_line = 495;
constexpr std::int32_t index_line = 498;
constexpr std::int32_t up_to_date_cleanup_line = 511;

// Renames found; conflicts written with the base version beside both sides,
// on a minimal diff.
git_merge_options merge_options() noexcept
{
    git_merge_options options = GIT_MERGE_OPTIONS_INIT;
    options.flags = GIT_MERGE_FIND_RENAMES;
    options.file_flags = GIT_MERGE_FILE_STYLE_DIFF3 | GIT_MERGE_FILE_DIFF_MINIMAL;
    return options;
}

// A safe checkout that leaves conflicts in the files, in merge style, for the
// user to resolve.
git_checkout_options merge_checkout_options() noexcept
{
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = GIT_CHECKOUT_ALLOW_CONFLICTS | GIT_CHECKOUT_CONFLICT_STYLE_MERGE;
    return options;
}

// A safe checkout: a local change that the fast-forward would overwrite
// stops it before the branch moves.
git_checkout_options fast_forward_checkout_options() noexcept
{
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = GIT_CHECKOUT_SAFE;
    return options;
}

static_assert(GIT_MERGE_FILE_STYLE_DIFF3 + GIT_MERGE_FILE_DIFF_MINIMAL == 0x82);
static_assert(GIT_CHECKOUT_ALLOW_CONFLICTS + GIT_CHECKOUT_CONFLICT_STYLE_MERGE == 0x100010);
static_assert(GIT_CHECKOUT_SAFE == 0);

} // namespace

void GitPlugin::_pull(const String &remote)
{
    if (!require_libgit2("_pull")) {
        return;
    }
    const std::optional<Utf8Buffer> remote_name = Utf8Buffer::of(remote, "_pull");
    if (!remote_name) {
        return;
    }
    UtilityFunctions::print("GitPlugin: Performing pull from ", remote);

    RemoteHandle found;
    if (check_git_result(git_remote_lookup(found.out(), repository.get(), remote_name->get()), "_pull",
                         source_file, lookup_line, remote_lookup_message(remote), {})) {
        return;
    }

    RemoteExchange exchange(credentials);
    const git_remote_callbacks callbacks = make_remote_callbacks(exchange);
    if (check_git_result(git_remote_connect(found.get(), GIT_DIRECTION_FETCH, &callbacks, nullptr, nullptr), "_pull",
                         source_file, connect_line, remote_connect_message(remote), {})) {
        return;
    }

    // The remote's branch of the same name as the current one; an empty name
    // makes an invalid refspec, which the fetch reports.
    const String branch = _get_current_branch_name();
    const std::optional<Utf8Buffer> refspec = Utf8Buffer::of("refs/heads/" + branch, "_pull");
    if (!refspec) {
        return;
    }
    char *refspec_text = const_cast<char *>(refspec->get()); // git_strarray is not const; libgit2 only reads it
    const git_strarray refspecs{&refspec_text, 1};
    const git_fetch_options options = fetch_options_with(callbacks);
    if (check_git_result(git_remote_fetch(found.get(), &refspecs, &options, "pull"), "_pull", source_file, fetch_line,
                         "Could not fetch data from remote", {})) {
        return;
    }

    merge_source_id = git_oid{};
    if (check_git_result(git_repository_fetchhead_foreach(repository.get(), fetchhead_foreach_callback,
                                                          &merge_source_id),
                         "_pull", source_file, fetch_head_line, "Could not read \"FETCH_HEAD\" file", {})) {
        return;
    }
    if (git_oid_is_zero(&merge_source_id) != 0) {
        UtilityFunctions::push_error("GitPlugin: Could not find remote branch HEAD for " + branch +
                                     ". Try pushing the branch first.");
        return;
    }

    AnnotatedCommitHandle fetched;
    if (check_git_result(git_annotated_commit_lookup(fetched.out(), repository.get(), &merge_source_id), "_pull",
                         source_file, merge_commit_line, "Could not get merge commit", {})) {
        return;
    }

    const git_annotated_commit *heads[] = {fetched.get()};
    git_merge_analysis_t analysis = GIT_MERGE_ANALYSIS_NONE;
    git_merge_preference_t preference = GIT_MERGE_PREFERENCE_NONE; // not read: the analysis alone decides
    if (check_git_result(git_merge_analysis(&analysis, &preference, repository.get(), heads, 1), "_pull",
                         source_file, analysis_line, "Merge analysis failed", {})) {
        return;
    }

    // A fast-forward wins over a merge when libgit2 offers both.
    if ((analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) != 0) {
        ReferenceHandle head;
        if (check_git_result(git_repository_head(head.out(), repository.get()), "_pull", source_file, head_line,
                             "Failed to get HEAD reference", {})) {
            return;
        }
        // Made before the lookup, so that nothing runs between the lookup
        // and its check.
        const String lookup_message = String("Failed to lookup OID ") + git_oid_tostr_s(&merge_source_id);
        ObjectHandle commit;
        if (check_git_result(git_object_lookup(commit.out(), repository.get(), &merge_source_id, GIT_OBJECT_COMMIT),
                             "_pull", source_file, lookup_oid_line, lookup_message, {})) {
            return;
        }
        // The working tree and the index first: the branch moves only when
        // they could follow.
        const git_checkout_options checkout = fast_forward_checkout_options();
        if (check_git_result(git_checkout_tree(repository.get(), commit.get(), &checkout), "_pull", source_file,
                             fast_forward_checkout_line, "Failed to checkout HEAD reference", {})) {
            return;
        }
        ReferenceHandle moved;
        if (check_git_result(git_reference_set_target(moved.out(), head.get(), &merge_source_id, nullptr), "_pull",
                             source_file, move_head_line, "Failed to move HEAD reference", {})) {
            return;
        }
        UtilityFunctions::print("GitPlugin: Fast Forwarded");
        if (check_git_result(git_repository_state_cleanup(repository.get()), "_pull", source_file,
                             fast_forward_cleanup_line, "Could not clean repository state", {})) {
            return;
        }
    } else if ((analysis & GIT_MERGE_ANALYSIS_NORMAL) != 0) {
        const git_merge_options merge = merge_options();
        const git_checkout_options checkout = merge_checkout_options();
        if (check_git_result(git_merge(repository.get(), heads, 1, &merge, &checkout), "_pull", source_file,
                             merge_line, "Merge Failed", {})) {
            return;
        }
        IndexHandle index;
        if (check_git_result(git_repository_index(index.out(), repository.get()), "_pull", source_file, index_line,
                             "Could not get repository index", {})) {
            return;
        }
        // The merge state stays for _commit, which makes the two-parent
        // commit from merge_source_id.
        if (git_index_has_conflicts(index.get()) != 0) {
            UtilityFunctions::push_error("GitPlugin: Index has conflicts. Solve conflicts and make a merge commit.");
        } else {
            UtilityFunctions::push_error("GitPlugin: Changes are staged. Make a merge commit.");
        }
        merge_commit_pending = true;
    } else if ((analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) != 0) {
        UtilityFunctions::print("GitPlugin: Already up to date");
        if (check_git_result(git_repository_state_cleanup(repository.get()), "_pull", source_file,
                             up_to_date_cleanup_line, "Could not clean repository state", {})) {
            return;
        }
    } else {
        UtilityFunctions::push_error("GitPlugin: Can not merge");
    }
    UtilityFunctions::print("GitPlugin: Pull ended");
}
