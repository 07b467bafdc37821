// Staging, unstaging and discarding one file: _stage_file, _unstage_file, _discard_file.
#include "git_plugin.h"
#include "utf8_buffer.h"

#include <optional>
#include <string_view>

using kelvo::String;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t stage_index_line = 160;
constexpr std::int32_t stage_add_line = 161;
constexpr std::int32_t stage_write_line = 162;
constexpr std::int32_t unstage_head_line = 171;
constexpr std::int32_t unstage_peel_line = 175;
constexpr std::int32_t unstage_reset_line = 176;
constexpr std::int32_t unstage_index_line = 183;
constexpr std::int32_t unstage_remove_line = 184;
constexpr std::int32_t unstage_write_line = 185;
constexpr std::int32_t discard_checkout_line = 91;

// The path taken literally: a file name holding a glob character names that
// one file only. Neither forced (an ignored file that is not tracked stays out)
// nor strict about paths that match nothing.
constexpr unsigned int stage_flags = GIT_INDEX_ADD_DISABLE_PATHSPEC_MATCH;
static_assert(stage_flags == 2);

// libgit2 (1.9) matches the paths of git_index_add_all as patterns whatever
// its flags say, and reads some file names as patterns that match far more
// ("#notes.txt" matches every path, "a\b.txt" also "ab.txt"). The editor
// stages one file, so each match but that path, or a path inside it when it
// names a folder, is skipped. `payload` is the wanted path's UTF-8 copy.
int stage_only_the_literal_path(const char *path, const char * /*matched_pathspec*/, void *payload) noexcept
{
    std::string_view wanted(static_cast<const Utf8Buffer *>(payload)->get());
    while (wanted.ends_with('/')) {
        wanted.remove_suffix(1);
    }
    const std::string_view matched(path);
    const bool inside = matched.size() > wanted.size() && matched.starts_with(wanted) && matched[wanted.size()] == '/';
    return matched == wanted || inside ? 0 : 1;
}

// The working-tree file takes the index's content whatever it holds now;
// untracked files are left alone, and the path is matched as a pathspec.
constexpr unsigned int discard_strategy = GIT_CHECKOUT_FORCE;
static_assert(discard_strategy == 2);

// A one-entry path list over the UTF-8 copy of a path, valid while that copy
// lives. libgit2 takes the list's strings as mutable but only reads them.
class SinglePathList {
public:
    explicit SinglePathList(const Utf8Buffer &path) noexcept
        : entry_(const_cast<char *>(path.get())), list_{&entry_, 1}
    {
    }
    SinglePathList(const SinglePathList &) = delete;
    SinglePathList &operator=(const SinglePathList &) = delete;

    [[nodiscard]] const git_strarray *get() const noexcept { return &list_; }

private:
    char *entry_;
    git_strarray list_;
};

} // namespace

void GitPlugin::_stage_file(const String &file_path)
{
    if (!require_libgit2("_stage_file")) {
        return;
    }
    std::optional<Utf8Buffer> path = Utf8Buffer::of(file_path, "_stage_file");
    if (!path) {
        return;
    }
    IndexHandle index;
    if (check_git_result(git_repository_index(index.out(), repository.get()), "_stage_file", source_file,
                         stage_index_line, "Could not get repository index", {})) {
        return;
    }
    if (check_git_result(reload_index(index.get()), "_stage_file", source_file, stage_index_line, "Could not get repository index",
                         {})) {
        return;
    }

    const SinglePathList paths(*path);
    // The flags ask for the literal match, which the callback enforces.
    if (check_git_result(git_index_add_all(index.get(), paths.get(), stage_flags, stage_only_the_literal_path, &*path),
                         "_stage_file", source_file, stage_add_line, "Could not add " + file_path + " to index", {})) {
        return;
    }

    check_git_result(git_index_write(index.get()), "_stage_file", source_file, stage_write_line,
                     "Could not write changes to disk", {});
}

void GitPlugin::_unstage_file(const String &file_path)
{
    if (!require_libgit2("_unstage_file")) {
        return;
    }
    const std::optional<Utf8Buffer> path = Utf8Buffer::of(file_path, "_unstage_file");
    if (!path) {
        return;
    }

    // No HEAD, or a branch without a commit yet: nothing to reset to, so the
    // path simply leaves the index.
    ReferenceHandle head;
    if (check_git_result(git_repository_head(head.out(), repository.get()), "_unstage_file", source_file,
                         unstage_head_line, "Could not find repository HEAD", {GIT_ENOTFOUND, GIT_EUNBORNBRANCH})) {
        return;
    }

    if (head) {
        ObjectHandle commit;
        if (check_git_result(git_reference_peel(commit.out(), head.get(), GIT_OBJECT_COMMIT), "_unstage_file",
                             source_file, unstage_peel_line, "Could not peel HEAD reference", {})) {
            return;
        }
        // The reset writes the index itself and leaves the working tree as it is.
        if (check_git_result(reload_index(repository.get()), "_unstage_file", source_file, unstage_reset_line,
                             "Could not reset " + file_path + " to state at HEAD", {})) {
            return;
        }
        const SinglePathList paths(*path);
        check_git_result(git_reset_default(repository.get(), commit.get(), paths.get()), "_unstage_file",
                         source_file, unstage_reset_line, "Could not reset " + file_path + " to state at HEAD", {});
        return;
    }

    IndexHandle index;
    if (check_git_result(git_repository_index(index.out(), repository.get()), "_unstage_file", source_file,
                         unstage_index_line, "Could not get repository index", {})) {
        return;
    }
    if (check_git_result(reload_index(index.get()), "_unstage_file", source_file, unstage_index_line, "Could not get repository index",
                         {})) {
        return;
    }
    if (check_git_result(git_index_remove_bypath(index.get(), path->get()), "_unstage_file", source_file,
                         unstage_remove_line, "Could not remove " + file_path + " from index", {})) {
        return;
    }
    check_git_result(git_index_write(index.get()), "_unstage_file", source_file, unstage_write_line,
                     "Could not write changes to disk", {});
}

void GitPlugin::_discard_file(const String &file_path)
{
    if (!require_libgit2("_discard_file")) {
        return;
    }
    const std::optional<Utf8Buffer> path = Utf8Buffer::of(file_path, "_discard_file");
    if (!path) {
        return;
    }
    const SinglePathList paths(*path);

    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = discard_strategy;
    options.paths = *paths.get();

    // No index given: the repository's own index is the source, and the
    // checkout writes it back.
    if (check_git_result(reload_index(repository.get()), "_discard_file", source_file, discard_checkout_line,
                         "Could not checkout index", {})) {
        return;
    }
    check_git_result(git_checkout_index(repository.get(), nullptr, &options), "_discard_file", source_file,
                     discard_checkout_line, "Could not checkout index", {});
}
