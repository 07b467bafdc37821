// Commit history: _get_previous_commits.
#include "git_plugin.h"

#include <string>

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

namespace {

// The lines that the reports of this operation carry; the user sees them.
constexpr std::int32_t revwalk_new_line = 375;
constexpr std::int32_t revwalk_sorting_line = 376;
constexpr std::int32_t push_head_line = 378;
constexpr std::int32_t commit_lookup_line = 385;

// 40 hexadecimal digits and the terminating NUL.
constexpr std::size_t id_text_size = GIT_OID_SHA1_HEXSIZE + 1;
static_assert(id_text_size == 41);

// "name <email>" of a signature, put together as UTF-8 bytes and handed to
// the editor once: joining editor strings would convert every part.
String text_of(const git_signature &signature)
{
    std::string text = signature.name;
    text += " <";
    text += signature.email;
    text += '>';
    return String::utf8(text.data(), static_cast<std::int64_t>(text.size()));
}

} // namespace

TypedArray<Dictionary> GitPlugin::_get_previous_commits(std::int32_t max_commits)
{
    if (!require_libgit2("_get_previous_commits")) {
        return {};
    }

    RevwalkHandle walker;
    if (check_git_result(git_revwalk_new(walker.out(), repository.get()), "_get_previous_commits", source_file,
                         revwalk_new_line, "Could not create new revwalk", {})) {
        return {};
    }
    // Newest commit time first; neither topological nor reversed.
    if (check_git_result(git_revwalk_sorting(walker.get(), GIT_SORT_TIME), "_get_previous_commits", source_file,
                         revwalk_sorting_line, "Could not sort revwalk by time", {})) {
        return {};
    }
    // A HEAD that names no id (no commit yet, or no HEAD at all) leaves the
    // walk without a start: no history, and no error. libgit2 answers the
    // same -1 for that as for a HEAD commit it cannot read, so whether HEAD
    // names an id is asked first; a damaged commit is then reported, not
    // shown as an empty history.
    git_oid head_id{};
    const int resolved = git_reference_name_to_id(&head_id, repository.get(), "HEAD");
    if (resolved == GIT_ENOTFOUND) {
        return {};
    }
    if (check_git_result(resolved, "_get_previous_commits", source_file, push_head_line,
                         "Could not push HEAD to revwalk", {})) {
        return {};
    }
    // A HEAD that names a missing object leaves the walk without a start too.
    if (check_git_result(git_revwalk_push_head(walker.get()), "_get_previous_commits", source_file, push_head_line,
                         "Could not push HEAD to revwalk", {GIT_ENOTFOUND})) {
        return {};
    }

    TypedArray<Dictionary> commits;
    git_oid id{};
    for (std::int32_t counter = 0;; ++counter) {
        // Any answer but 0 ends the history, the walk's end and its failure
        // alike; neither is reported.
        if (git_revwalk_next(&id, walker.get()) != 0) {
            break;
        }
        // Tested after an id was drawn: records are made for counters 0 to
        // max_commits, so at most max_commits + 1, and none when it is negative.
        if (counter > max_commits) {
            break;
        }
        CommitHandle commit;
        if (check_git_result(git_commit_lookup(commit.out(), repository.get(), &id), "_get_previous_commits",
                             source_file, commit_lookup_line, "Failed to lookup the commit", {})) {
            break; // the newer commits already listed stay in the answer
        }

        char id_text[id_text_size] = {};
        git_oid_tostr(id_text, sizeof id_text, git_commit_id(commit.get()));
        const String message = String::utf8(git_commit_message(commit.get()));
        // The author, not the committer, with the author's own time and zone.
        const git_signature &author = *git_commit_author(commit.get());
        commits.push_back(
            create_commit(message, text_of(author), String::utf8(id_text), author.when.time, author.when.offset));
    }
    return commits;
}
