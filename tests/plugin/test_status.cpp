// _get_modified_files_data on one table of fixture repositories: each case
// builds its repository with the git command line and lists what the editor
// must get, record by record and in order.
#include "git_runner.h"
#include "plugin_session.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "test_status_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::added;
using kelvo::test::CallOutcome;
using kelvo::test::conflicted;
using kelvo::test::deleted;
using kelvo::test::GitRunner;
using kelvo::test::modified;
using kelvo::test::PluginSession;
using kelvo::test::ScopedEnvironment;
using kelvo::test::staged;
using kelvo::test::status_records;
using kelvo::test::StatusRecord;
using kelvo::test::TempDir;
using kelvo::test::typechange;
using kelvo::test::unstaged;
using kelvo::test::write_file;
using Records = std::vector<StatusRecord>;

// Twenty lines, so that a one-line change keeps a rename well above libgit2's
// similarity threshold.
std::string long_text(const std::string &tag)
{
    std::string text;
    for (int line = 1; line <= 20; ++line) {
        // Each of the 20 lines differs by its number, so the cases that add one line keep 20 of 21
        // lines shared with the committed text.
        text += tag + " line " + std::to_string(line) + " of a text long enough to be recognised when it moves\n";
    }
    return text;
}

// A repository at `work` with the git runner that builds it.
struct Fixture {
    // A reference: the runner must outlive the Fixture, which the test ensures by building it from
    // its own local GitRunner.
    const GitRunner &git;
    fs::path work;

    void write(const std::string &path, const std::string &text) const { write_file(work / path, text); }
    void remove(const std::string &path) const { fs::remove(work / path); }
    // Goes through the runner's call operator, which throws when git fails, so a broken build step
    // ends the case with an exception.
    void run(const std::vector<std::string> &arguments) const { git(work, arguments); }
    // commit_all takes every file in the tree, untracked ones included, which is why CleanTree
    // expects nothing.
    void commit(const std::string &message) const { git.commit_all(work, message); }
};

struct StatusCase {
    const char *name;
    std::function<void(const Fixture &)> build;
    // Records in the order the editor must get them: every case lists unstaged records before
    // staged ones, and a staged rename as the old path deleted, then the new path added.
    Records expected;

    friend void PrintTo(const StatusCase &status, std::ostream *out) { *out << status.name; }
};

std::vector<StatusCase> status_cases()
{
    return {
        {"CleanTree",
         [](const Fixture &repo) {
             repo.write("a.txt", "a\n");
             repo.commit("first");
         },
         {}},
        {"UntrackedFilesOneByOneInsideUntrackedFolders",
         [](const Fixture &repo) {
             repo.write("keep.txt", "keep\n");
             repo.commit("first");
             repo.write("assets/a.png", "a");
             repo.write("assets/deep/b.png", "b");
             repo.write("assets/deep/er/c.png", "c");
             repo.write("notes.txt", "notes\n");
             // An empty folder holds nothing for git to track, so it gives no record, while files
             // in untracked folders are listed one by one rather than as their folder.
             fs::create_directories(repo.work / "empty" / "folder");
         },
         {{"assets/a.png", added, unstaged},
          {"assets/deep/b.png", added, unstaged},
          {"assets/deep/er/c.png", added, unstaged},
          {"notes.txt", added, unstaged}}},
        {"IgnoredFilesAreAbsent",
         [](const Fixture &repo) {
             repo.write(".gitignore", "*.log\nbuild/\n");
             repo.commit("first");
             repo.write("debug.log", "log\n");
             repo.write("build/out.o", "object");
             repo.write("src/trace.log", "log\n");
             // Only src/main.c survives: *.log matches at any depth, including src/trace.log, and
             // build/ hides the whole folder.
             repo.write("src/main.c", "int main(void) { return 0; }\n");
         },
         {{"src/main.c", added, unstaged}}},
        {"ModifiedStagedAndModifiedAgain",
         [](const Fixture &repo) {
             repo.write("f.txt", "one\n");
             repo.commit("first");
             repo.write("f.txt", "two\n");
             repo.run({"add", "f.txt"});
             // HEAD, index and work tree now hold three different texts, so f.txt is modified in
             // both areas.
             repo.write("f.txt", "three\n");
         },
         {{"f.txt", modified, unstaged}, {"f.txt", modified, staged}}},
        {"StagedNewFile",
         [](const Fixture &repo) {
             repo.write("a.txt", "a\n");
             repo.commit("first");
             repo.write("new.txt", "new\n");
             repo.run({"add", "new.txt"});
         },
         {{"new.txt", added, staged}}},
        {"StagedNewFileChangedAgain",
         [](const Fixture &repo) {
             repo.write("a.txt", "a\n");
             repo.commit("first");
             repo.write("new.txt", "new\n");
             repo.run({"add", "new.txt"});
             // The index holds a file HEAD lacks, so it is added when staged, and the work tree
             // differs from the index, so it is modified when unstaged.
             repo.write("new.txt", "newer\n");
         },
         {{"new.txt", modified, unstaged}, {"new.txt", added, staged}}},
        {"StagedNewFileDeletedAgain",
         [](const Fixture &repo) {
             repo.write("a.txt", "a\n");
             repo.commit("first");
             repo.write("new.txt", "new\n");
             repo.run({"add", "new.txt"});
             // Removed from the work tree only: the index still has it, giving deleted unstaged
             // beside added staged.
             repo.remove("new.txt");
         },
         {{"new.txt", deleted, unstaged}, {"new.txt", added, staged}}},
        {"DeletedInTheWorkingTree",
         [](const Fixture &repo) {
             repo.write("f.txt", "f\n");
             repo.write("g.txt", "g\n");
             repo.commit("first");
             repo.remove("f.txt");
         },
         {{"f.txt", deleted, unstaged}}},
        {"StagedDeletion",
         [](const Fixture &repo) {
             repo.write("f.txt", "f\n");
             repo.write("g.txt", "g\n");
             repo.commit("first");
             // git rm drops the file from both index and work tree, so only the staged area
             // records it.
             repo.run({"rm", "-q", "f.txt"});
         },
         {{"f.txt", deleted, staged}}},
        {"StagedRename",
         [](const Fixture &repo) {
             repo.write("notes.txt", long_text("notes"));
             repo.commit("first");
             // A pure rename is still reported as a delete plus an add, not as one rename record.
             repo.run({"mv", "notes.txt", "docs-notes.txt"});
         },
         {{"notes.txt", deleted, staged}, {"docs-notes.txt", added, staged}}},
        {"StagedRenameWithAChangeOfContent",
         [](const Fixture &repo) {
             repo.write("notes.txt", long_text("notes"));
             repo.commit("first");
             repo.run({"mv", "notes.txt", "docs-notes.txt"});
             // Twenty of the 21 lines match, so the change of content still gives the same two
             // records as a pure rename.
             repo.write("docs-notes.txt", long_text("notes") + "one more line\n");
             repo.run({"add", "docs-notes.txt"});
         },
         {{"notes.txt", deleted, staged}, {"docs-notes.txt", added, staged}}},
        {"StagedRenameChangedAgainInTheWorkingTree",
         [](const Fixture &repo) {
             repo.write("notes.txt", long_text("notes"));
             repo.commit("first");
             repo.run({"mv", "notes.txt", "docs-notes.txt"});
             // The extra line is not staged, so docs-notes.txt also shows as modified against the
             // index, and that unstaged record comes first.
             repo.write("docs-notes.txt", long_text("notes") + "not staged\n");
         },
         {{"docs-notes.txt", modified, unstaged},
          {"notes.txt", deleted, staged},
          {"docs-notes.txt", added, staged}}},
        {"RenameInTheWorkingTreeIsTwoEntries",
         [](const Fixture &repo) {
             repo.write("notes.txt", long_text("notes"));
             repo.commit("first");
             // Renamed outside git, so the index still names notes.txt and the new name is
             // untracked.
             fs::rename(repo.work / "notes.txt", repo.work / "renamed-notes.txt");
         },
         {{"notes.txt", deleted, unstaged}, {"renamed-notes.txt", added, unstaged}}},
        {"ConflictedPathAfterAMerge",
         [](const Fixture &repo) {
             repo.write("f.txt", "base\n");
             repo.write("calm.txt", "calm\n");
             repo.commit("base");
             repo.run({"checkout", "-q", "-b", "other"});
             repo.write("f.txt", "other\n");
             repo.commit("other");
             repo.run({"checkout", "-q", "main"});
             repo.write("f.txt", "main\n");
             repo.commit("main");
             // The merge exits with 1 on the conflict and stays unfinished; calm.txt is the same
             // on both branches and so is not listed.
             EXPECT_EQ(repo.git.try_run(repo.work, {"merge", "--no-edit", "other"}).exit_code, 1);
         },
         {{"f.txt", conflicted, unstaged}}},
        {"FileReplacedBySymbolicLink",
         [](const Fixture &repo) {
             repo.write("f.txt", "f\n");
             repo.commit("first");
             repo.remove("f.txt");
             // A file replaced by a symbolic link is one typechange record, not a delete and an
             // add.
             fs::create_symlink("elsewhere.txt", repo.work / "f.txt");
         },
         {{"f.txt", typechange, unstaged}}},
        {"StagedReplacementBySymbolicLink",
         [](const Fixture &repo) {
             repo.write("f.txt", "f\n");
             repo.commit("first");
             repo.remove("f.txt");
             fs::create_symlink("elsewhere.txt", repo.work / "f.txt");
             repo.run({"add", "f.txt"});
         },
         {{"f.txt", typechange, staged}}},
        {"CaseSensitiveOrder",
         [](const Fixture &repo) {
             repo.write("keep.txt", "keep\n");
             repo.commit("first");
             // The expected order is by byte value: uppercase letters come before lowercase, so
             // Z/z.txt (0x5A) sorts ahead of a.txt (0x61). These six names are distinct files only
             // on a case-sensitive file system.
             for (const char *path : {"b.txt", "B.txt", "a.txt", "A.txt", "z/Z.txt", "Z/z.txt"}) {
                 repo.write(path, path);
             }
         },
         {{"A.txt", added, unstaged},
          {"B.txt", added, unstaged},
          {"Z/z.txt", added, unstaged},
          {"a.txt", added, unstaged},
          {"b.txt", added, unstaged},
          {"z/Z.txt", added, unstaged}}},
        {"NonAsciiPaths",
         [](const Fixture &repo) {
             // Paths are written as UTF-8 byte escapes and must come back byte for byte, without
             // quoting or escaping.
             repo.write("\xC3\xA4rger.txt", "tracked\n");
             repo.commit("first");
             repo.write("\xC3\xA4rger.txt", "changed\n");
             repo.write("\xC3\xA9t\xC3\xA9.txt", "new\n");
             repo.write("\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", "new\n");
             repo.write("\xF0\x9F\x8E\xAE.kx", "new\n");
         },
         {{"\xC3\xA4rger.txt", modified, unstaged},
          {"\xC3\xA9t\xC3\xA9.txt", added, unstaged},
          {"\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", added, unstaged},
          {"\xF0\x9F\x8E\xAE.kx", added, unstaged}}},
        {"SubmodulesAreNotListed",
         [](const Fixture &repo) {
             // The library lies beside the work tree, inside the same temporary folder, so it goes
             // away with the fixture.
             const fs::path library = repo.work.parent_path() / "library";
             repo.git.init(library);
             write_file(library / "lib.c", "lib\n");
             repo.git.commit_all(library, "library");
             repo.write("main.c", "main\n");
             repo.commit("first");
             repo.run({"submodule", "add", "-q", library.string(), "lib"});
             repo.commit("add the library");
             write_file(repo.work / "lib" / "lib.c", "changed inside the submodule\n");
             repo.git.commit_all(repo.work / "lib", "a new commit of the submodule");
             // Both a new commit and an untracked file inside the submodule, yet the expected list
             // stays empty.
             write_file(repo.work / "lib" / "untracked.c", "untracked inside the submodule\n");
         },
         {}},
    };
}

class StatusListing : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusListing, ListsEachChangeInItsArea)
{
    GitRunner git;
    TempDir fixture("kelvo-status");
    const fs::path work = fixture / "repository";
    git.init(work);
    // The repository is complete before _initialize runs, so the plugin opens its final state.
    GetParam().build(Fixture{git, work});

    // libgit2 reads the global configuration under HOME: the runner's, as git had.
    ScopedEnvironment home("HOME", git.home().string());
    PluginSession session;
    // ASSERT stops the case here, so the listing is only checked after a successful start.
    ASSERT_EQ(session.call("_initialize", work.string()).result, Value(true));

    const CallOutcome outcome = session.call("_get_modified_files_data");
    // An empty output means the listing printed no error or warning for any case.
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
    EXPECT_EQ(status_records(outcome.result), GetParam().expected);
    // This session started libgit2 once, so a single shut-down ends it and answers true.
    EXPECT_EQ(session.call("_shut_down").result, Value(true));
}

// Each instance is named after its case's name field, so a failing case reads as
// Fixtures/StatusListing.ListsEachChangeInItsArea/CleanTree.
INSTANTIATE_TEST_SUITE_P(Fixtures, StatusListing, testing::ValuesIn(status_cases()),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

} // namespace
