// The index is the user's, not the plugin's: a file staged by another
// program (here the git command line) while the editor holds the repository
// open survives every operation that writes the index.
#include "git_runner.h"
#include "plugin_session.h"
#include "scoped_environment.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::test::GitRunner;
using kelvo::test::PluginSession;
using kelvo::test::ScopedEnvironment;
using kelvo::test::TempDir;
using kelvo::test::write_file;

struct ExternalCase {
    const char *name;
    bool with_commit;              // a.txt committed; otherwise no commit at all
    std::vector<std::string> setup; // git arguments run before the editor opens the repository
    const char *call;
    std::vector<std::string> args;
    const char *staged_after;     // `git diff --cached --name-only` (against the empty tree without commits)
    const char *committed_after;  // files of HEAD's tree afterwards, or "" to skip

    friend void PrintTo(const ExternalCase &external, std::ostream *out) { *out << external.name; }
};

class ExternallyStagedFile : public testing::TestWithParam<ExternalCase> {
protected:
    GitRunner git;
    TempDir fixture{"kelvo-external-index"};
    TempDir editor_folder{"kelvo-external-index-editor"};
    fs::path work = fixture / "repository";
};

TEST_P(ExternallyStagedFile, SurvivesTheOperation)
{
    const ExternalCase &external = GetParam();
    git.init(work);
    write_file(work / ".gitignore", "");
    write_file(work / ".gitattributes", "");
    write_file(work / "a.txt", "a\n");
    write_file(work / "c.txt", "c\n");
    if (external.with_commit) {
        git(work, {"add", "a.txt", ".gitignore", ".gitattributes"});
        git(work, {"commit", "-q", "-m", "first"});
    }
    for (const std::string &argument : external.setup) {
        git(work, {"add", argument});
    }

    const ScopedEnvironment home("HOME", git.home().string());
    {
        PluginSession session({.editor = {.project_dir = editor_folder.path()}});
        ASSERT_EQ(session.call("_initialize", work.string()).result, kelvo::host::Value(true));
        // The editor lists the changes first, which loads the index.
        session.call("_get_modified_files_data");

        write_file(work / "b.txt", "b, staged elsewhere\n");
        git(work, {"add", "b.txt"});

        std::vector<kelvo::host::Value> args;
        for (const std::string &argument : external.args) {
            args.push_back(kelvo::host::Value::text(argument));
        }
        const kelvo::test::CallOutcome outcome = session.call_with(external.call, args);
        EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
        session.call("_shut_down");
    }

    const std::string against = external.with_commit ? "HEAD" : "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
    EXPECT_EQ(git(work, {"diff", "--cached", "--name-only", against}), external.staged_after);
    if (std::string(external.committed_after) != "") {
        EXPECT_EQ(git(work, {"ls-tree", "-r", "--name-only", "HEAD"}), external.committed_after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ExternallyStagedFile,
    testing::Values(
        ExternalCase{"StageAnotherFile", true, {}, "_stage_file", {"c.txt"}, "b.txt\nc.txt\n", ""},
        ExternalCase{"UnstageAnotherFile", true, {"c.txt"}, "_unstage_file", {"c.txt"}, "b.txt\n", ""},
        ExternalCase{"UnstageWithoutCommits", false, {"c.txt"}, "_unstage_file", {"c.txt"}, "b.txt\n", ""},
        ExternalCase{"DiscardAnotherFile", true, {}, "_discard_file", {"a.txt"}, "b.txt\n", ""},
        ExternalCase{"Commit", true, {}, "_commit", {"second"}, "",
                     ".gitattributes\n.gitignore\na.txt\nb.txt\n"}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

} // namespace
