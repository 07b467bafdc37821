// The status listing: _get_modified_files_data.
#include "git_plugin.h"

#include <bit>

using kelvo::Dictionary;
using kelvo::String;
using kelvo::TypedArray;

namespace {

constexpr std::int32_t status_list_line = 231;

// Untracked files one by one, also inside untracked folders; no ignored files
// and no submodules; staged renames found, renames in the working tree not;
// paths in case-sensitive order.
constexpr unsigned int listing_flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES |
                                       GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX |
                                       GIT_STATUS_OPT_SORT_CASE_SENSITIVELY;
static_assert(listing_flags == 665);

// The flags of each part of an entry. Unreadable and ignored files belong to
// neither: the listing asks for neither.
constexpr std::uint32_t workdir_part_mask = GIT_STATUS_WT_NEW | GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED |
                                            GIT_STATUS_WT_TYPECHANGE | GIT_STATUS_WT_RENAMED | GIT_STATUS_CONFLICTED;
constexpr std::uint32_t index_part_mask = GIT_STATUS_INDEX_NEW | GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_INDEX_DELETED |
                                          GIT_STATUS_INDEX_RENAMED | GIT_STATUS_INDEX_TYPECHANGE;
static_assert(workdir_part_mask == 0x8F80);
static_assert(index_part_mask == 0x1F);

git_status_options listing_options()
{
    git_status_options options = GIT_STATUS_OPTIONS_INIT;
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    options.flags = listing_flags;
    options.rename_threshold = 0; // libgit2's own default similarity
    return options;
}

String path_of(const git_diff_file &file) { return String::utf8(file.path); }

} // namespace

// Under the listing's options libgit2 reports one flag per part, always a
// key of the map. A part with several flags arises only under options the
// listing does not set (renamed and modified together in the working tree
// needs rename detection there). Rather than drop such an entry, which would
// hide a changed file from the user, it is listed under its highest flag,
// the most telling of its changes: the conflict over everything, then a
// rename, a type change, a deletion, a modification and a new file.
std::optional<std::int32_t> change_type_of(const StatusChangeMap &map, std::uint32_t part)
{
    while (part != 0) {
        const std::uint32_t flag = std::bit_floor(part);
        if (const auto found = map.find(flag); found != map.end()) {
            return found->second;
        }
        part &= ~flag;
    }
    return std::nullopt;
}

TypedArray<Dictionary> GitPlugin::_get_modified_files_data()
{
    if (!require_libgit2("_get_modified_files_data")) {
        return {};
    }
    TypedArray<Dictionary> files;

    const git_status_options options = listing_options();
    StatusListHandle statuses;
    if (check_git_result(git_status_list_new(statuses.out(), repository.get(), &options), "_get_modified_files_data",
                         source_file, status_list_line, "Could not get status information from repository", {})) {
        return {};
    }

    // Each record goes into the answer as soon as it is made.
    const auto add_part = [this, &files](const String &path, std::uint32_t part, TreeArea area) {
        if (const std::optional<std::int32_t> change_type = change_type_of(status_change_map, part)) {
            files.push_back(create_status_file(path, *change_type, area));
        }
    };

    const std::size_t count = git_status_list_entrycount(statuses.get());
    for (std::size_t index = 0; index < count; ++index) {
        const git_status_entry *entry = git_status_byindex(statuses.get(), index);
        const git_diff_delta *delta = entry->index_to_workdir != nullptr ? entry->index_to_workdir : entry->head_to_index;
        if (delta == nullptr) {
            continue; // an entry without a change on either side names no path
        }
        const String path = path_of(delta->new_file);
        const auto status = static_cast<std::uint32_t>(entry->status);

        // The working tree first, so that a file changed again after staging
        // shows its newest state above its staged one.
        if (const std::uint32_t workdir_part = status & workdir_part_mask; workdir_part != 0) {
            add_part(path, workdir_part, TREE_AREA_UNSTAGED);
        }

        const std::uint32_t index_part = status & index_part_mask;
        if (index_part == 0) {
            continue;
        }
        // The editor shows a staged rename as the old path leaving and the new
        // one arriving, whatever else changed with it.
        if ((index_part & GIT_STATUS_INDEX_RENAMED) != 0 && entry->head_to_index != nullptr) {
            add_part(path_of(entry->head_to_index->old_file), GIT_STATUS_INDEX_DELETED, TREE_AREA_STAGED);
            add_part(path, GIT_STATUS_INDEX_NEW, TREE_AREA_STAGED);
        } else {
            add_part(path, index_part, TREE_AREA_STAGED);
        }
    }
    return files;
}
