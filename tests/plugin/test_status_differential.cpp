// The status listing against git's own: on generated trees with changes of
// every kind in both areas, the plugin must list the same paths in the same
// areas with the same kinds of change as `git status --porcelain=v2 -z`.
#include "git_runner.h"
#include "plugin_session.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "test_status_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::GitRunner;
using kelvo::test::PluginSession;
using kelvo::test::ScopedEnvironment;
using kelvo::test::StatusRecord;
using kelvo::test::TempDir;
using kelvo::test::write_file;
using Records = std::vector<StatusRecord>;

// ---------------------------------------------------------------- git's listing

// The fields of one porcelain v2 record: its space-separated fields up to
// the path, which is the last field and may itself hold spaces.
std::vector<std::string> split_fields(std::string_view record, std::size_t fields_before_path)
{
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < fields_before_path; ++i) {
        const std::size_t space = record.find(' ');
        if (space == std::string_view::npos) {
            throw std::runtime_error("a porcelain record with too few fields: " + std::string(record));
        }
        fields.emplace_back(record.substr(0, space));
        record.remove_prefix(space + 1);
    }
    fields.emplace_back(record);
    return fields;
}

void add_index_change(Records &records, char code, const std::string &path, const std::string &old_path)
{
    switch (code) {
    case '.':
        return;
    case 'A':
        records.push_back({path, kelvo::test::added, kelvo::test::staged});
        return;
    case 'M':
        records.push_back({path, kelvo::test::modified, kelvo::test::staged});
        return;
    case 'D':
        records.push_back({path, kelvo::test::deleted, kelvo::test::staged});
        return;
    case 'T':
        records.push_back({path, kelvo::test::typechange, kelvo::test::staged});
        return;
    // The old path is read only for 'R', the only code that lists two paths. For other codes it is
    // passed empty and ignored.
    case 'R': // the editor sees a staged rename as the old path leaving and the new one arriving
        records.push_back({old_path, kelvo::test::deleted, kelvo::test::staged});
        records.push_back({path, kelvo::test::added, kelvo::test::staged});
        return;
    default:
        throw std::runtime_error(std::string("an index status the generator does not make: ") + code);
    }
}

// Only the second character of the XY code reaches here. Untracked files come as separate '?'
// records, so no 'A' is handled, and any code the generator cannot make throws.
void add_work_tree_change(Records &records, char code, const std::string &path)
{
    switch (code) {
    case '.':
        return;
    case 'M':
        records.push_back({path, kelvo::test::modified, kelvo::test::unstaged});
        return;
    case 'D':
        records.push_back({path, kelvo::test::deleted, kelvo::test::unstaged});
        return;
    case 'T':
        records.push_back({path, kelvo::test::typechange, kelvo::test::unstaged});
        return;
    default:
        throw std::runtime_error(std::string("a working-tree status the generator does not make: ") + code);
    }
}

// What git lists, as the records the editor must get.
Records git_status_records(const GitRunner &git, const fs::path &work)
{
    // Listing every untracked file, not just its folder, matches a listing that names each file.
    // With -z each record ends in NUL and paths are left unquoted, so spaces and non-ASCII bytes
    // arrive verbatim.
    const std::string listing =
        git(work, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignore-submodules=all"});
    std::vector<std::string> items;
    // The listing ends each record with NUL, so the loop stops once start reaches the size. If the
    // last NUL were missing, find would give npos and the remainder would be taken as the last
    // item.
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t end = listing.find('\0', start);
        items.push_back(listing.substr(start, end - start));
        start = end == std::string::npos ? listing.size() : end + 1;
    }

    Records records;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string &item = items[i];
        // The first character is the record type: '1' ordinary, '2' renamed, 'u' unmerged, '?'
        // untracked. Ignored entries ('!') are not asked for, so they fall to the throw.
        switch (item.at(0)) {
        case '1': {
            const std::vector<std::string> fields = split_fields(item, 8);
            // fields[1] is the XY code, with X for the index and Y for the work tree. Eight fields
            // come before the path ("1 XY sub mH mI mW hH hI"), so the path is fields[8].
            add_work_tree_change(records, fields[1][1], fields[8]);
            add_index_change(records, fields[1][0], fields[8], {});
            break;
        }
        case '2': { // the original path follows as an item of its own
            const std::vector<std::string> fields = split_fields(item, 9);
            add_work_tree_change(records, fields[1][1], fields[9]);
            // Advancing i here consumes the original-path item, so the loop does not read it as a
            // record of its own.
            add_index_change(records, fields[1][0], fields[9], items.at(++i));
            break;
        }
        case 'u':
            // An unmerged record has ten fields before its path. Every conflict is expected once,
            // in the unstaged area, whatever its XY code.
            records.push_back({split_fields(item, 10)[10], kelvo::test::conflicted, kelvo::test::unstaged});
            break;
        case '?':
            // Dropping the first two characters removes the "? " prefix, leaving the path.
            records.push_back({item.substr(2), kelvo::test::added, kelvo::test::unstaged});
            break;
        default:
            throw std::runtime_error("an unexpected porcelain record: " + item);
        }
    }
    return records;
}

// ---------------------------------------------------------------- generated trees

// Lines that name their file, so that no two files look alike and a moved
// file is recognised by git and libgit2 alike.
std::string content_of(int id, int generation = 0)
{
    std::string text;
    for (int line = 1; line <= 12; ++line) {
        text += "file " + std::to_string(id) + " line " + std::to_string(line) + " generation " +
                std::to_string(line == 6 ? generation : 0) + "\n";
    }
    return text;
}

// Each tracked file gets one of these actions. The order matters: actions_for_host cuts the list
// at make_executable, so the actions a Windows host can see must stay before it.
enum class Action {
    keep,
    modify,
    modify_and_stage,
    modify_stage_and_modify,
    remove,
    remove_staged,
    remove_from_index_only,
    move_staged,
    move_staged_and_modify,
    move_staged_then_modify,
    move_unstaged,
    make_executable,
    make_executable_staged,
    replace_by_link,
    replace_by_link_staged,
};
// The count assumes replace_by_link_staged is the last enumerator; an action added after it would
// never be picked.
constexpr int action_count = static_cast<int>(Action::replace_by_link_staged) + 1;

// The actions whose result the host can see: all of them, or for a Windows
// host those before the executable bit, which Windows file systems do not
// have, and the symbolic links, which Wine shows a Windows program as
// ordinary files. Those two stay checked by the Linux rounds.
int actions_for_host()
{
    // On Windows, pick(make_executable) draws only keep through move_unstaged.
    return PluginSession::windows_host() ? static_cast<int>(Action::make_executable) : action_count;
}

class TreeGenerator {
public:
    // The seed fixes the random stream, so each test parameter rebuilds the same tree on every run
    // and a failure can be reproduced.
    TreeGenerator(const GitRunner &git, fs::path work, unsigned seed) : git_(git), work_(std::move(work)), random_(seed)
    {
    }

    void build()
    {
        // The order is commit, change the tracked files, add new files, then write ignored files.
        // The changes must follow the commit so that git has a base to compare them with.
        git_.init(work_);
        write(".gitignore", "*.log\nignored/\n");
        std::vector<std::string> tracked;
        for (int id = 0; id < tracked_files; ++id) {
            tracked.push_back(tracked_path(id));
            write(tracked.back(), content_of(id));
        }
        git_.commit_all(work_, "the generated tree");
        fs::create_directories(work_ / "moved"); // git mv makes no folders

        for (int id = 0; id < tracked_files; ++id) {
            // Every folder, name and action comes from one stream in a fixed order, so reordering
            // these calls changes the tree a seed builds.
            change(static_cast<Action>(pick(actions_for_host())), id, tracked[static_cast<std::size_t>(id)]);
        }
        for (int id = tracked_files; id < tracked_files + new_files; ++id) {
            const std::string path = new_path(id);
            write(path, content_of(id));
            // On average half the new files are staged, so both staged and untracked additions
            // appear.
            if (pick(2) == 0) {
                run({"add", "--", path});
            }
        }
        // These match the .gitignore patterns. git status leaves them out without --ignored, so a
        // plugin that listed them would fail the comparison.
        write("debug.log", "ignored\n");
        write("src/trace.log", "ignored\n");
        write("ignored/deep/file.txt", "ignored\n");
    }

private:
    static constexpr int tracked_files = 36;
    static constexpr int new_files = 12;

    // The draw is uniform over 0 to count - 1, so count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    // Folders and names whose order depends on case and on non-ASCII bytes.
    std::string folder()
    {
        static constexpr std::array<const char *, 7> folders = {"",        "src/",           "src/Core/", "assets/",
                                                                "Assets/", "docs/\xC3\xBC/", "Z/"};
        return folders[static_cast<std::size_t>(pick(static_cast<int>(folders.size())))];
    }
    std::string tracked_path(int id)
    {
        static constexpr std::array<const char *, 4> stems = {"file", "File", "\xC3\xA9l\xC3\xA9ment", "b"};
        // The id ends the name, so two files never share a path even when folder and stem repeat.
        return folder() + stems[static_cast<std::size_t>(pick(4))] + std::to_string(id) + ".txt";
    }
    std::string new_path(int id)
    {
        std::string path = folder();
        if (pick(2) == 0) {
            // Spaces in a folder name check that split_fields keeps the path whole.
            path += "new folder " + std::to_string(pick(3)) + "/";
        }
        return path + "New" + std::to_string(id) + ".kx";
    }

    void write(const std::string &path, const std::string &text) const { write_file(work_ / path, text); }
    void run(const std::vector<std::string> &arguments) const { git_(work_, arguments); }

    void change(Action action, int id, const std::string &path)
    {
        // moved/ is created in build; the id keeps each destination distinct.
        const std::string moved = "moved/" + std::to_string(id) + ".txt";
        switch (action) {
        case Action::keep:
            return;
        case Action::modify:
            write(path, content_of(id, 1));
            return;
        case Action::modify_and_stage:
            write(path, content_of(id, 1));
            run({"add", "--", path});
            return;
        // Leaves one change staged and another on top unstaged (MM), so the path is expected
        // twice, once per area.
        case Action::modify_stage_and_modify:
            write(path, content_of(id, 1));
            run({"add", "--", path});
            write(path, content_of(id, 2));
            return;
        case Action::remove:
            fs::remove(work_ / path);
            return;
        case Action::remove_staged:
            run({"rm", "-q", "--", path});
            return;
        // The file stays on disk while leaving the index, so git reports a staged deletion and the
        // same path untracked.
        case Action::remove_from_index_only:
            run({"rm", "-q", "--cached", "--", path});
            return;
        case Action::move_staged:
            // A staged move shows as an index rename, expected as a staged deletion of the old
            // path plus a staged addition of the new one.
            run({"mv", "--", path, moved});
            return;
        case Action::move_staged_and_modify:
            run({"mv", "--", path, moved});
            write(moved, content_of(id, 1));
            run({"add", "--", moved});
            return;
        case Action::move_staged_then_modify:
            // The rename is staged but the new content is not, so the moved path also carries an
            // unstaged modification.
            run({"mv", "--", path, moved});
            write(moved, content_of(id, 1));
            return;
        case Action::move_unstaged:
            // The index is untouched, so git sees the old path deleted in the work tree and the
            // moved path untracked.
            fs::rename(work_ / path, work_ / moved);
            return;
        case Action::make_executable:
            // git reports a change of the executable bit as a modification of the file.
            fs::permissions(work_ / path, fs::perms::owner_exec, fs::perm_options::add);
            return;
        case Action::make_executable_staged:
            fs::permissions(work_ / path, fs::perms::owner_exec, fs::perm_options::add);
            run({"add", "--", path});
            return;
        case Action::replace_by_link:
            fs::remove(work_ / path);
            // Replacing a regular file by a symbolic link makes a type change. The link's target
            // need not exist, because git records the link text.
            fs::create_symlink("target-" + std::to_string(id), work_ / path);
            return;
        case Action::replace_by_link_staged:
            fs::remove(work_ / path);
            fs::create_symlink("target-" + std::to_string(id), work_ / path);
            run({"add", "--", path});
            return;
        }
    }

    // Held by reference, so the GitRunner must outlive the generator.
    const GitRunner &git_;
    fs::path work_;
    std::mt19937 random_;
};

class StatusAgainstGit : public testing::TestWithParam<unsigned> {};

TEST_P(StatusAgainstGit, SamePathsAreasAndChanges)
{
    GitRunner git;
    TempDir fixture("kelvo-status-differential");
    const fs::path work = fixture / "repository";
    TreeGenerator(git, work, GetParam()).build();
    Records expected = git_status_records(git, work);
    // An empty expectation would let an empty listing pass, so the generator must have produced
    // changes.
    ASSERT_FALSE(expected.empty());

    // Points the plugin at the runner's home, so it reads the same global git configuration as the
    // commands that built and read the tree.
    ScopedEnvironment home("HOME", git.home().string());
    PluginSession session;
    ASSERT_EQ(session.call("_initialize", work.string()).result, Value(true));
    const kelvo::test::CallOutcome outcome = session.call("_get_modified_files_data");
    // A correct listing prints no messages or errors.
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
    Records listed = kelvo::test::status_records(outcome.result);
    EXPECT_EQ(session.call("_shut_down").result, Value(true));

    // Neither listing's order is checked, so both are sorted before comparing. The defaulted <=>
    // orders records by path, then change, then area.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StatusAgainstGit, testing::Values(1U, 2U, 3U, 4U, 5U, 6U));

} // namespace
