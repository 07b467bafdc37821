// Commits, plain and merge: _commit.
#include "git_plugin.h"
#include "utf8_buffer.h"

#include <new>
#include <optional>
#include <vector>

using kelvo::String;

namespace {

// The lines that the reports of _commit carry; the user sees them.
constexpr std::int32_t index_line = 96;
constexpr std::int32_t write_tree_line = 99;
constexpr std::int32_t write_index_line = 100;
constexpr std::int32_t tree_lookup_line = 103;
constexpr std::int32_t signature_line = 106;
constexpr std::int32_t head_line = 109;
constexpr std::int32_t parent_lookup_line = 113;
constexpr std::int32_t create_commit_line = 118;
constexpr std::int32_t merge_head_line = 131;
constexpr std::int32_t merged_lookup_line = 133;
constexpr std::int32_t create_merge_commit_line = 135;
constexpr std::int32_t state_cleanup_line = 150;

// Every commit declares its message's encoding, so that readers never have
// to guess it from the bytes.
constexpr const char *message_encoding = "UTF-8";

// The reference the commit moves: the branch HEAD names (created when it has
// no commit yet), or HEAD itself when it is detached.
constexpr const char *updated_reference = "HEAD";

bool check(int code, std::int32_t line, const char *message, std::initializer_list<std::int32_t> ignored = {})
{
    return GitPlugin::check_git_result(code, "_commit", GitPlugin::source_file, line, message, ignored);
}

// Collects the commits that MERGE_HEAD names, in its order; `payload` is a
// std::vector<git_oid>.
int collect_merge_head(const git_oid *id, void *payload) noexcept
{
    try {
        static_cast<std::vector<git_oid> *>(payload)->push_back(*id);
        return 0;
    } catch (const std::bad_alloc &) {
        return GIT_EUSER;
    }
}

} // namespace

// Commits what the index holds, not what the working tree holds. The index
// is written to disk before anything else can fail, so the tree cache that
// writing the tree filled in is kept whatever happens next.
void GitPlugin::_commit(const String &message)
{
    if (!require_libgit2("_commit")) {
        return;
    }
    const std::optional<Utf8Buffer> text = Utf8Buffer::of(message, "_commit");
    if (!text) {
        return;
    }

    IndexHandle index;
    if (check(git_repository_index(index.out(), repository.get()), index_line, "Could not get repository index")) {
        return;
    }
    if (check(reload_index(index.get()), index_line, "Could not get repository index")) {
        return;
    }

    git_oid tree_id{};
    if (check(git_index_write_tree(&tree_id, index.get()), write_tree_line, "Could not write index to tree")) {
        return;
    }
    if (check(git_index_write(index.get()), write_index_line, "Could not write index to disk")) {
        return;
    }

    TreeHandle tree;
    if (check(git_tree_lookup(tree.out(), repository.get(), &tree_id), tree_lookup_line,
              "Could not lookup tree from ID")) {
        return;
    }

    // The identity comes from the Git configuration (the repository's, then
    // the user's); the editor's credentials are for remotes only.
    SignatureHandle signature;
    if (check(git_signature_default(signature.out(), repository.get()), signature_line,
              "Could not get default signature")) {
        return;
    }

    // A missing HEAD and a branch without commits both answer "not found",
    // which leaves the id all zeros: the commit then has no parent.
    git_oid head_id{};
    if (check(git_reference_name_to_id(&head_id, repository.get(), "HEAD"), head_line, "Could not get repository HEAD",
              {GIT_ENOTFOUND})) {
        return;
    }
    CommitHandle parent;
    if (!git_oid_is_zero(&head_id)) {
        if (check(git_commit_lookup(parent.out(), repository.get(), &head_id), parent_lookup_line,
                  "Could not lookup parent commit data")) {
            return;
        }
    }

    git_oid commit_id{};

    // The repository's own merge state decides, not what this object
    // remembers: a merge aborted by another program is no merge any more, and
    // one that another program, or an earlier run of the editor, left to
    // commit is one. No MERGE_HEAD is the usual case.
    std::vector<git_oid> merged_ids;
    if (check(git_repository_mergehead_foreach(repository.get(), collect_merge_head, &merged_ids), merge_head_line,
              "Could not read \"MERGE_HEAD\" file", {GIT_ENOTFOUND})) {
        return;
    }

    if (merged_ids.empty()) {
        const git_commit *const first_parent = parent.get();
        (void)check(git_commit_create_v(&commit_id, repository.get(), updated_reference, signature.get(),
                                        signature.get(), message_encoding, text->get(), tree.get(),
                                        first_parent != nullptr ? 1 : 0, first_parent),
                    create_commit_line, "Could not create commit");
        return;
    }

    // The merge to finish: HEAD's commit first, then each commit that
    // MERGE_HEAD names (one, after a pull), under the editor's message as it
    // is.
    std::vector<CommitHandle> merged(merged_ids.size());
    for (std::size_t at = 0; at < merged_ids.size(); ++at) {
        if (check(git_commit_lookup(merged[at].out(), repository.get(), &merged_ids[at]), merged_lookup_line,
                  "Could not lookup commit pointed to by HEAD")) {
            return;
        }
    }
    // A branch without commits has nothing to merge into: merging into it is
    // a fast-forward, so the merged commits are the only parents. Their
    // history stays in the branch, so the next pull finds them merged, and
    // libgit2 is never handed an absent parent.
    std::vector<const git_commit *> parents;
    parents.reserve(merged.size() + 1);
    if (parent) {
        parents.push_back(parent.get());
    }
    for (const CommitHandle &commit : merged) {
        parents.push_back(commit.get());
    }
    if (check(git_commit_create(&commit_id, repository.get(), updated_reference, signature.get(), signature.get(),
                                message_encoding, text->get(), tree.get(), parents.size(), parents.data()),
              create_merge_commit_line, "Could not create merge commit")) {
        return;
    }
    // The merge is made: whatever the tidying up of its state answers, the
    // last pull has nothing left to commit.
    merge_commit_pending = false;
    (void)check(git_repository_state_cleanup(repository.get()), state_cleanup_line, "Could not clean repository state");
}
