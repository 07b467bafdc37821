// How the status listing names the kind of change of a part of a status
// entry, including parts that are not one of the map's flags: libgit2 does
// not report those under the listing's options, so they cannot be made
// through the editor, and the mapping is checked on its own here.
#include "git_plugin.h"

#include <gtest/gtest.h>

#include <git2.h>

#include <cstdint>
#include <optional>
#include <ostream>

namespace {

// The table GitPlugin's constructor fills in.
StatusChangeMap editor_change_types()
{
    return {
        {GIT_STATUS_WT_NEW, 0},         {GIT_STATUS_INDEX_NEW, 0},         {GIT_STATUS_WT_MODIFIED, 1},
        {GIT_STATUS_INDEX_MODIFIED, 1}, {GIT_STATUS_WT_RENAMED, 2},        {GIT_STATUS_INDEX_RENAMED, 2},
        {GIT_STATUS_WT_DELETED, 3},     {GIT_STATUS_INDEX_DELETED, 3},     {GIT_STATUS_WT_TYPECHANGE, 4},
        {GIT_STATUS_INDEX_TYPECHANGE, 4}, {GIT_STATUS_CONFLICTED, 5},
    };
}

struct PartCase {
    const char *name;
    std::uint32_t part;
    std::optional<std::int32_t> change_type;

    friend void PrintTo(const PartCase &part_case, std::ostream *out) { *out << part_case.name; }
};

class ChangeTypeOfPart : public testing::TestWithParam<PartCase> {};

TEST_P(ChangeTypeOfPart, IsTheMapsValueForItsHighestKnownFlag)
{
    EXPECT_EQ(change_type_of(editor_change_types(), GetParam().part), GetParam().change_type);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ChangeTypeOfPart,
    testing::Values(
        // Single flags, as the listing meets them: the map's own value.
        PartCase{"WorkTreeNew", GIT_STATUS_WT_NEW, 0}, PartCase{"IndexNew", GIT_STATUS_INDEX_NEW, 0},
        PartCase{"WorkTreeModified", GIT_STATUS_WT_MODIFIED, 1},
        PartCase{"IndexModified", GIT_STATUS_INDEX_MODIFIED, 1},
        PartCase{"WorkTreeRenamed", GIT_STATUS_WT_RENAMED, 2}, PartCase{"IndexRenamed", GIT_STATUS_INDEX_RENAMED, 2},
        PartCase{"WorkTreeDeleted", GIT_STATUS_WT_DELETED, 3}, PartCase{"IndexDeleted", GIT_STATUS_INDEX_DELETED, 3},
        PartCase{"WorkTreeTypeChange", GIT_STATUS_WT_TYPECHANGE, 4},
        PartCase{"IndexTypeChange", GIT_STATUS_INDEX_TYPECHANGE, 4},
        PartCase{"Conflicted", GIT_STATUS_CONFLICTED, 5},
        // Several flags: the most telling change wins.
        PartCase{"RenamedAndModifiedInTheWorkTree", GIT_STATUS_WT_RENAMED | GIT_STATUS_WT_MODIFIED, 2},
        PartCase{"RenamedAndModifiedInTheIndex", GIT_STATUS_INDEX_RENAMED | GIT_STATUS_INDEX_MODIFIED, 2},
        PartCase{"TypeChangeAndModified", GIT_STATUS_WT_TYPECHANGE | GIT_STATUS_WT_MODIFIED, 4},
        PartCase{"ConflictedAndModified", GIT_STATUS_CONFLICTED | GIT_STATUS_WT_MODIFIED, 5},
        PartCase{"ConflictedAndDeleted", GIT_STATUS_CONFLICTED | GIT_STATUS_WT_DELETED, 5},
        // Flags the map does not hold are passed over; with nothing else
        // there is no kind of change, and the listing makes no record.
        PartCase{"UnreadableAndNew", GIT_STATUS_WT_UNREADABLE | GIT_STATUS_WT_NEW, 0},
        PartCase{"Unreadable", GIT_STATUS_WT_UNREADABLE, std::nullopt},
        PartCase{"Ignored", GIT_STATUS_IGNORED, std::nullopt}, PartCase{"Nothing", 0, std::nullopt}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

} // namespace
