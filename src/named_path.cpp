#include "named_path.h"

#include "git_handle.h"

#include <git2/sys/errors.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

using TreeEntryHandle = GitHandle<git_tree_entry, git_tree_entry_free>;

fs::path utf8_path(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Each part is a name of its own: not empty (no leading, doubled or, after
// the trailing ones are gone, final slash), not "." and not "..".
bool is_plain_relative_path(std::string_view path) noexcept
{
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// The path exists below the working directory, every folder on the way being
// a real folder: a symbolic link on the way leads elsewhere.
bool in_working_tree(git_repository *repository, std::string_view path)
{
    const char *workdir = git_repository_workdir(repository);
    if (workdir == nullptr) {
        return false;
    }
    fs::path at = utf8_path(workdir);
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        at /= utf8_path(path.substr(start, end - start));
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (end == std::string_view::npos) {
            return fs::exists(status);
        }
        if (!fs::is_directory(status)) {
            return false;
        }
        start = end + 1;
    }
}

// 0 with `found` when the index holds the path or entries below it.
int look_up_in_index(git_repository *repository, const std::string &path, bool &found)
{
    IndexHandle index;
    if (const int got = git_repository_index(index.out(), repository); got != 0) {
        return got;
    }
    if (const int read = git_index_read(index.get(), 0); read != 0) {
        return read;
    }
    found = git_index_find(nullptr, index.get(), path.c_str()) == 0 ||
            git_index_find_prefix(nullptr, index.get(), (path + "/").c_str()) == 0;
    // Not finding is an answer here, not a failure to remember.
    git_error_clear();
    return 0;
}

// 0 with `found` when HEAD's tree holds the path; a missing HEAD or a branch
// without commits holds nothing.
int look_up_in_head(git_repository *repository, const std::string &path, bool &found)
{
    git_oid head_id{};
    if (const int resolved = git_reference_name_to_id(&head_id, repository, "HEAD"); resolved != 0) {
        if (resolved == GIT_ENOTFOUND) {
            git_error_clear();
            return 0;
        }
        return resolved;
    }
    CommitHandle commit;
    if (const int looked_up = git_commit_lookup(commit.out(), repository, &head_id); looked_up != 0) {
        return looked_up;
    }
    TreeHandle tree;
    if (const int got = git_commit_tree(tree.out(), commit.get()); got != 0) {
        return got;
    }
    TreeEntryHandle entry;
    const int looked_up = git_tree_entry_bypath(entry.out(), tree.get(), path.c_str());
    if (looked_up == GIT_ENOTFOUND) {
        git_error_clear();
        return 0;
    }
    found = looked_up == 0;
    return looked_up;
}

} // namespace

std::string_view without_trailing_slashes(std::string_view path) noexcept
{
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return path;
}

int look_up_named_path(git_repository *repository, std::string_view path, bool &named)
{
    named = repository == nullptr;
    if (named || !is_plain_relative_path(path)) {
        return 0;
    }
    if (in_working_tree(repository, path)) {
        named = true;
        return 0;
    }
    const std::string text(path);
    if (const int code = look_up_in_index(repository, text, named); code != 0 || named) {
        return code;
    }
    return look_up_in_head(repository, text, named);
}
