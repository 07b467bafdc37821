// Staging, unstaging and discarding one file: _stage_file, _unstage_file, _discard_file.
#include "git_plugin.h"
#include "literal_pathspec.h"
#include "named_path.h"
#include "utf8_buffer.h"

#include <kelvo/utility_functions.hpp>

#include <optional>
#include <string>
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
// Looking for what the path names, before anything changes.
constexpr std::int32_t stage_lookup_line = 163;
constexpr std::int32_t unstage_lookup_line = 186;
constexpr std::int32_t discard_lookup_line = 92;

// The path taken literally: a file name holding a glob character names that
// one file only. Neither forced (an ignored file that is not tracked stays out)
// nor strict about paths that match nothing.
constexpr unsigned int stage_flags = GIT_INDEX_ADD_DISABLE_PATHSPEC_MATCH;
static_assert(stage_flags == 2);

// The literal pathspec already matches nothing else; this keeps staging
// exact even so, since libgit2 (1.9) matches the paths of git_index_add_all as
// patterns whatever its flags say. Each match but the path, or a path inside
// it when it names a folder, is skipped. `payload` is the wanted path.
int stage_only_the_literal_path(const char *path, const char * /*matched_pathspec*/, void *payload) noexcept
{
    const std::string_view wanted = *static_cast<const std::string_view *>(payload);
    const std::string_view matched(path);
    const bool inside = matched.size() > wanted.size() && matched.starts_with(wanted) && matched[wanted.size()] == '/';
    return matched == wanted || inside ? 0 : 1;
}

// The working-tree file takes the index's content whatever it holds now;
// untracked files are left alone. The literal pathspec keeps it to the one
// path (or the files below it, for a folder).
constexpr unsigned int discard_strategy = GIT_CHECKOUT_FORCE;
static_assert(discard_strategy == 2);

} // namespace

bool GitPlugin::require_named_path(const char *operation, std::int32_t lookup_line, const String &file_path,
                                   std::string_view path)
{
    if (file_path == "") {
        kelvo::UtilityFunctions::push_error("GitPlugin: ", operation,
                                            " was given an empty path, which names no file. Nothing was changed.");
        return false;
    }
    bool named = false;
    if (check_git_result(look_up_named_path(repository.get(), path, named), operation, source_file, lookup_line,
                         "Could not look up " + file_path + " in the working tree, the index and HEAD", {})) {
        return false;
    }
    if (!named) {
        kelvo::UtilityFunctions::push_error("GitPlugin: ", operation, " was given the path \"", file_path,
                                            "\", which names no file or folder inside the working tree, its index "
                                            "or HEAD. Nothing was changed.");
    }
    return named;
}

void GitPlugin::_stage_file(const String &file_path)
{
    if (!require_libgit2("_stage_file")) {
        return;
    }
    const std::optional<Utf8Buffer> text = Utf8Buffer::of(file_path, "_stage_file");
    if (!text) {
        return;
    }
    std::string_view path = without_trailing_slashes(text->get());
    if (!require_named_path("_stage_file", stage_lookup_line, file_path, path)) {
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

    const LiteralPathspec paths(path);
    if (check_git_result(git_index_add_all(index.get(), paths.get(), stage_flags, stage_only_the_literal_path, &path),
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
    const std::optional<Utf8Buffer> text = Utf8Buffer::of(file_path, "_unstage_file");
    if (!text) {
        return;
    }
    const std::string path(without_trailing_slashes(text->get()));
    if (!require_named_path("_unstage_file", unstage_lookup_line, file_path, path)) {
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
        const LiteralPathspec paths(path);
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
    if (check_git_result(git_index_remove_bypath(index.get(), path.c_str()), "_unstage_file", source_file,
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
    const std::optional<Utf8Buffer> text = Utf8Buffer::of(file_path, "_discard_file");
    if (!text) {
        return;
    }
    const std::string_view path = without_trailing_slashes(text->get());
    if (!require_named_path("_discard_file", discard_lookup_line, file_path, path)) {
        return;
    }
    // A symbolic link in the way is replaced, as git replaces it, never
    // written through (see third_party/patches/libgit2).
    const LiteralPathspec paths(path);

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
