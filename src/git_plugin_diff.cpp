// Diffs of the working tree, the index and commits: _get_diff and
// _parse_diff.
#include "git_plugin.h"
#include "utf8_buffer.h"

#include <kelvo/utility_functions.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

namespace {

// The lines that the reports of this file carry; the user sees them.
constexpr std::int32_t unstaged_diff_line = 582;
constexpr std::int32_t head_tree_object_line = 588;
constexpr std::int32_t head_tree_lookup_line = 592;
constexpr std::int32_t staged_diff_line = 595;
constexpr std::int32_t revision_line = 601;
constexpr std::int32_t commit_lookup_line = 604;
constexpr std::int32_t parent_line = 609;
constexpr std::int32_t commit_tree_line = 612;
constexpr std::int32_t parent_tree_line = 616;
constexpr std::int32_t commit_diff_line = 619;
constexpr std::int32_t patch_line = 634;
constexpr std::int32_t hunk_line = 642;
constexpr std::int32_t hunk_line_line = 649;

// The editor's tree areas, as its adapter hands them over.
constexpr std::int32_t commit_area = 0;
constexpr std::int32_t staged_area = 1;
constexpr std::int32_t unstaged_area = 2;

// Untracked files count, one by one inside untracked folders and with their
// whole content; a change of entry type is one change; the path is taken
// literally. No rename detection: a moved file is a deletion and an addition.
constexpr std::uint32_t diff_flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                                     GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_DISABLE_PATHSPEC_MATCH |
                                     GIT_DIFF_SHOW_UNTRACKED_CONTENT;
static_assert(diff_flags == 0x2001058);

// Two lines of context around each change, and hunks joined only when their
// context touches.
constexpr std::uint32_t context_lines = 2;
constexpr std::uint32_t interhunk_lines = 0;

// The options of one call. The pathspec points into `path`, which must
// outlive every use of the options.
git_diff_options diff_options(char *&path)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = diff_flags;
    options.ignore_submodules = GIT_SUBMODULE_IGNORE_UNSPECIFIED; // each submodule's own configuration decides
    options.pathspec.strings = &path;
    options.pathspec.count = 1;
    options.context_lines = context_lines;
    options.interhunk_lines = interhunk_lines;
    return options;
}

bool check(int code, std::int32_t line, const char *message, std::initializer_list<std::int32_t> ignored = {})
{
    return GitPlugin::check_git_result(code, "_get_diff", GitPlugin::source_file, line, message, ignored);
}

bool check(int code, std::int32_t line, const String &message, std::initializer_list<std::int32_t> ignored = {})
{
    return GitPlugin::check_git_result(code, "_get_diff", GitPlugin::source_file, line, message, ignored);
}

bool check_parse(int code, std::int32_t line, const char *message)
{
    return GitPlugin::check_git_result(code, "_parse_diff", GitPlugin::source_file, line, message, {});
}

// Each of the three diffs answers nullopt after a reported failure. The
// objects it looks up on the way are released when it returns, before the
// diff is converted.

// What the working tree changes against the repository's own index.
std::optional<DiffHandle> unstaged_diff(git_repository *repository, const git_diff_options &options)
{
    DiffHandle diff;
    if (check(git_diff_index_to_workdir(diff.out(), repository, nullptr, &options), unstaged_diff_line,
              "Could not create diff for index from working directory")) {
        return std::nullopt;
    }
    return diff;
}

// What the index changes against HEAD's tree; against the empty tree while
// there are no commits yet.
std::optional<DiffHandle> staged_diff(git_repository *repository, const git_diff_options &options)
{
    ObjectHandle head_tree_object;
    if (check(git_revparse_single(head_tree_object.out(), repository, "HEAD^{tree}"), head_tree_object_line,
              "Could not get HEAD^{tree} object", {GIT_ENOTFOUND})) {
        return std::nullopt;
    }
    TreeHandle head_tree;
    if (head_tree_object && check(git_tree_lookup(head_tree.out(), repository, git_object_id(head_tree_object.get())),
                                  head_tree_lookup_line, "Could not lookup HEAD^{tree}", {GIT_ENOTFOUND})) {
        return std::nullopt;
    }
    DiffHandle diff;
    if (check(git_diff_tree_to_index(diff.out(), repository, head_tree.get(), nullptr, &options), staged_diff_line,
              "Could not create diff for tree from index directory")) {
        return std::nullopt;
    }
    return diff;
}

// What one commit changed against its first parent; against the empty tree
// for a root commit.
std::optional<DiffHandle> commit_diff(git_repository *repository, const String &identifier, const Utf8Buffer &revision,
                                      const git_diff_options &options)
{
    ObjectHandle object;
    if (check(git_revparse_single(object.out(), repository, revision.get()), revision_line,
              "Could not get object at " + identifier)) {
        return std::nullopt;
    }
    CommitHandle commit;
    if (check(git_commit_lookup(commit.out(), repository, git_object_id(object.get())), commit_lookup_line,
              "Could not get commit " + identifier)) {
        return std::nullopt;
    }
    CommitHandle parent;
    if (check(git_commit_parent(parent.out(), commit.get(), 0), parent_line,
              "Could not get parent commit of " + identifier, {GIT_ENOTFOUND})) {
        return std::nullopt;
    }
    TreeHandle commit_tree;
    if (check(git_commit_tree(commit_tree.out(), commit.get()), commit_tree_line,
              "Could not get commit tree of " + identifier)) {
        return std::nullopt;
    }
    TreeHandle parent_tree;
    if (parent && check(git_commit_tree(parent_tree.out(), parent.get()), parent_tree_line,
                        "Could not get commit tree of " + identifier)) {
        return std::nullopt;
    }
    DiffHandle diff;
    if (check(git_diff_tree_to_tree(diff.out(), repository, parent_tree.get(), commit_tree.get(), &options),
              commit_diff_line, "Could not generate diff for commit " + identifier)) {
        return std::nullopt;
    }
    return diff;
}

// A line's text exactly as libgit2 delivers it, line ending included; it ends
// at the first NUL, since the editor takes NUL-terminated text.
String content_of(const git_diff_line &line)
{
    const std::size_t length = ::strnlen(line.content, line.content_len);
    return String::utf8(line.content, static_cast<std::int64_t>(length));
}

// The line's origin as one character: ' ', '+', '-', or an end-of-file
// marker. A diff has only these few, so each text is made once per diff and
// every line shares it.
class LineOrigins {
public:
    const String &status_of(const git_diff_line &line)
    {
        for (const auto &[origin, text] : texts) {
            if (origin == line.origin) {
                return text;
            }
        }
        return texts.emplace_back(line.origin, String::utf8(&line.origin, 1)).second;
    }

private:
    std::vector<std::pair<char, String>> texts;
};

} // namespace

TypedArray<Dictionary> GitPlugin::_get_diff(const String &identifier, std::int32_t area)
{
    if (!require_libgit2("_get_diff")) {
        return {};
    }
    const std::optional<Utf8Buffer> identifier_text = Utf8Buffer::of(identifier, "_get_diff");
    if (!identifier_text) {
        return {};
    }
    char *path = const_cast<char *>(identifier_text->get()); // libgit2 only reads the pathspec
    git_diff_options options = diff_options(path);

    std::optional<DiffHandle> diff;
    switch (area) {
    case unstaged_area:
        diff = unstaged_diff(repository.get(), options);
        break;
    case staged_area:
        diff = staged_diff(repository.get(), options);
        break;
    case commit_area:
        // The whole commit: the identifier names it and restricts nothing.
        options.pathspec.strings = nullptr;
        options.pathspec.count = 0;
        diff = commit_diff(repository.get(), identifier, *identifier_text, options);
        break;
    default:
        // An unknown area selects no diff, and converting no diff would have
        // the patch step report libgit2's invalid-argument error, blaming the
        // conversion for the caller's mistake. The error names the area,
        // since an empty answer alone would look like a tree without changes.
        kelvo::UtilityFunctions::push_error("GitPlugin: _get_diff was asked for tree area ", area,
                                            ", which is none of 0 (commit), 1 (staged) and 2 (unstaged).");
        return {};
    }
    if (!diff) {
        return {};
    }
    return _parse_diff(diff->get());
}

TypedArray<Dictionary> GitPlugin::_parse_diff(git_diff *diff)
{
    TypedArray<Dictionary> files;
    LineOrigins origins;
    for (std::size_t delta_index = 0; delta_index < git_diff_num_deltas(diff); ++delta_index) {
        const git_diff_delta *delta = git_diff_get_delta(diff, delta_index);

        PatchHandle patch;
        if (check_parse(git_patch_from_diff(patch.out(), diff, delta_index), patch_line,
                        "Could not create patch from diff")) {
            return {};
        }
        Dictionary file = create_diff_file(String::utf8(delta->new_file.path), String::utf8(delta->old_file.path));
        TypedArray<Dictionary> hunks;

        for (std::size_t hunk_index = 0; hunk_index < git_patch_num_hunks(patch.get()); ++hunk_index) {
            const git_diff_hunk *hunk = nullptr;
            std::size_t line_count = 0;
            if (check_parse(git_patch_get_hunk(&hunk, &line_count, patch.get(), hunk_index), hunk_line,
                            "Could not get hunk from patch")) {
                return {};
            }
            Dictionary hunk_record =
                create_diff_hunk(hunk->old_start, hunk->new_start, hunk->old_lines, hunk->new_lines);
            TypedArray<Dictionary> lines;

            for (std::size_t line_index = 0; line_index < line_count; ++line_index) {
                const git_diff_line *line = nullptr;
                if (check_parse(git_patch_get_line_in_hunk(&line, patch.get(), hunk_index, line_index), hunk_line_line,
                                "Could not get line from hunk in patch")) {
                    return {};
                }
                lines.push_back(
                    create_diff_line(line->new_lineno, line->old_lineno, content_of(*line), origins.status_of(*line)));
            }
            hunks.push_back(add_line_diffs_into_diff_hunk(hunk_record, lines));
        }
        files.push_back(add_diff_hunks_into_diff_file(file, hunks));
    }
    return files;
}
