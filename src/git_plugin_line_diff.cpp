// The line diff of an editor buffer against the index: _get_line_diff.
#include "callbacks.h"
#include "git_plugin.h"
#include "utf8_buffer.h"

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

namespace {

// The lines that the reports of this operation carry; the user sees them.
constexpr std::int32_t index_line = 321;
constexpr std::int32_t index_read_line = 322;
constexpr std::int32_t head_line = 330;
constexpr std::int32_t blob_line = 333;
constexpr std::int32_t diff_line = 338;

constexpr std::uint32_t line_diff_flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
static_assert(line_diff_flags == 0x1008);
static_assert(GIT_DIFF_OPTIONS_VERSION == 1);

// With no context and no inter-hunk lines, a hunk is one run of changed lines
// and nothing else, and runs apart by even one unchanged line stay apart.
git_diff_options line_diff_options()
{
    git_diff_options options{}; // every member not named here stays zero or null
    options.version = GIT_DIFF_OPTIONS_VERSION;
    options.flags = line_diff_flags;
    options.ignore_submodules = GIT_SUBMODULE_IGNORE_UNSPECIFIED;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    return options;
}

} // namespace

TypedArray<Dictionary> GitPlugin::_get_line_diff(const String &file_path, const String &text)
{
    if (!require_libgit2("_get_line_diff")) {
        return {};
    }
    // The path is read up to its terminator; the text is handed with its
    // length, so a NUL in it is content like any other byte.
    const std::optional<Utf8Buffer> path = Utf8Buffer::of(file_path, "_get_line_diff");
    if (!path) {
        return {};
    }

    IndexHandle index;
    if (check_git_result(git_repository_index(index.out(), repository.get()), "_get_line_diff", source_file,
                         index_line, "Failed to get repository index", {})) {
        return {};
    }
    // Picks up what another program staged since the index was last read;
    // an index file that has not changed is not read again.
    if (check_git_result(git_index_read(index.get(), 0), "_get_line_diff", source_file, index_read_line,
                         "Failed to read index", {})) {
        return {};
    }

    // The normal stage only: an untracked path has no entry at all, and a
    // conflicted one has entries at stages 1 to 3 alone. Neither has a staged
    // version to compare with, which is no error.
    const git_index_entry *entry = git_index_get_bypath(index.get(), path->get(), 0);
    if (entry == nullptr) {
        return {};
    }

    // HEAD is not compared with, but must resolve: a repository without a
    // first commit is refused here, whatever it has staged.
    ReferenceHandle head;
    if (check_git_result(git_repository_head(head.out(), repository.get()), "_get_line_diff", source_file, head_line,
                         "Failed to load repository head", {})) {
        return {};
    }

    BlobHandle staged;
    if (check_git_result(git_blob_lookup(staged.out(), repository.get(), &entry->id), "_get_line_diff", source_file,
                         blob_line, "Failed to load head blob", {})) {
        return {};
    }

    TypedArray<Dictionary> hunks;
    LineDiffPayload payload{&hunks, this};
    const git_diff_options options = line_diff_options();
    {
        // The whole text, whatever it holds: its length is its UTF-8 byte count.
        const Utf8Buffer buffer = Utf8Buffer::counted(text);
        if (check_git_result(git_diff_blob_to_buffer(staged.get(), nullptr, buffer.get(), buffer.size(), nullptr,
                                                     &options, nullptr, nullptr, diff_hunk_callback, nullptr,
                                                     &payload),
                             "_get_line_diff", source_file, diff_line, "Failed to make diff", {})) {
            // Every hunk or none: those gathered before the failure go.
            return {};
        }
    }
    return hunks;
}
