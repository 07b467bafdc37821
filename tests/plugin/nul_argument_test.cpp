// Texts that hold a NUL character, handed to every operation that passes a
// text on to libgit2: libgit2 would read them only up to the NUL and act on
// another name ("feature\0x" would delete "feature"). Each is refused with
// one error naming the operation, and the git command line finds the
// repository exactly as it was.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::Array;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::OpenedRepository;
using kelvo::test::pushed_error;
using kelvo::test::read_file;
using kelvo::test::TempDir;
using kelvo::test::write_file;

using namespace std::string_literals;

// An editor String with a NUL inside: the std::string keeps every byte.
Value text_with_nul(const std::string &before, const std::string &after) { return Value::text(before + '\0' + after); }

Value empty_dictionaries()
{
    Array array;
    array.set_typed(KX_VARIANT_TYPE_DICTIONARY);
    return Value(array);
}

// A repository with something for every operation to act on under the name
// before the NUL: a modified file, a staged one, an untracked one, a second
// branch, a remote (a folder beside it, so no network is needed).
struct Fixture {
    Fixture()
    {
        git.init(remote_folder.path());
        git.init(work);
        write_file(work / "f0.txt", "committed\n");
        write_file(work / "s.txt", "committed\n");
        git.commit_all(work, "first");
        git(work, {"branch", "feature"});
        git(work, {"remote", "add", "upstream", remote_folder.path().string()});
        write_file(work / "f0.txt", "edited, not staged\n");
        write_file(work / "s.txt", "edited and staged\n");
        git(work, {"add", "s.txt"});
        write_file(work / "u.txt", "untracked\n");
    }

    // Everything an operation could change, as git and the file system see it.
    [[nodiscard]] std::string state() const
    {
        std::string seen;
        for (const std::vector<std::string> &question :
             std::vector<std::vector<std::string>>{{"status", "--porcelain=v2", "--branch", "--untracked-files=all"},
                                                   {"for-each-ref", "--format=%(refname) %(objectname)"},
                                                   {"log", "--all", "--format=%H %s"},
                                                   {"config", "--local", "--list"},
                                                   {"ls-files", "--stage"}}) {
            seen += git(work, question);
        }
        for (const char *file : {"f0.txt", "s.txt", "u.txt"}) {
            seen += std::string(file) + ": " + read_file(work / file);
        }
        for (const fs::directory_entry &entry : fs::directory_iterator(work)) {
            seen += entry.path().filename().string() + "\n";
        }
        return seen;
    }

    GitRunner git;
    TempDir folder{"kelvo-nul"};
    TempDir remote_folder{"kelvo-nul-remote"};
    fs::path work = folder / "repository";
};

struct NulCase {
    const char *name;
    const char *operation;
    std::vector<Value> arguments;
    Value failure;

    friend void PrintTo(const NulCase &test, std::ostream *out) { *out << test.name; }
};

std::vector<NulCase> nul_cases()
{
    const Value nothing;
    const Value dictionaries = empty_dictionaries();
    return {
        {"StageFile", "_stage_file", {text_with_nul("u.txt", "zzz")}, nothing},
        {"UnstageFile", "_unstage_file", {text_with_nul("s.txt", "x")}, nothing},
        {"DiscardFile", "_discard_file", {text_with_nul("f0.txt", "x")}, nothing},
        {"Commit", "_commit", {text_with_nul("a", "b")}, nothing},
        {"DiffPath", "_get_diff", {text_with_nul("f0.txt", "x"), Value(2)}, dictionaries},
        {"DiffCommit", "_get_diff", {text_with_nul("HEAD", "x"), Value(0)}, dictionaries},
        {"LineDiffPath", "_get_line_diff", {text_with_nul("s.txt", "x"), Value::text("other\n")}, dictionaries},
        {"CreateBranch", "_create_branch", {text_with_nul("new", "x")}, nothing},
        {"RemoveBranch", "_remove_branch", {text_with_nul("feature", "x")}, nothing},
        {"CheckoutBranch", "_checkout_branch", {text_with_nul("feature", "x")}, Value(false)},
        {"CreateRemoteName", "_create_remote", {text_with_nul("second", "x"), Value::text("/nowhere")}, nothing},
        {"CreateRemoteUrl", "_create_remote", {Value::text("second"), text_with_nul("/nowhere", "x")}, nothing},
        {"RemoveRemote", "_remove_remote", {text_with_nul("upstream", "x")}, nothing},
        {"Fetch", "_fetch", {text_with_nul("upstream", "x")}, nothing},
        {"Push", "_push", {text_with_nul("upstream", "x"), Value(true)}, nothing},
        {"Pull", "_pull", {text_with_nul("upstream", "x")}, nothing},
    };
}

OutputRecord refusal(const std::string &operation)
{
    return pushed_error("GitPlugin: " + operation +
                        " refuses a text that holds a NUL character: Git would read it only up to that character "
                        "and act on another name. Nothing was changed.");
}

class NulInAText : public testing::TestWithParam<NulCase> {};

TEST_P(NulInAText, IsRefusedWithOneErrorAndChangesNothing)
{
    const NulCase &test = GetParam();
    Fixture fixture;
    OpenedRepository plugin(fixture.git, fixture.work, {.editor = {.project_dir = fixture.work}});
    ASSERT_EQ(plugin.initialized().result, Value(true));
    const std::string before = fixture.state();

    const CallOutcome outcome = plugin.session().call_with(test.operation, test.arguments);

    EXPECT_EQ(outcome.result, test.failure);
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{refusal(test.operation)});
    EXPECT_EQ(fixture.state(), before);
}

INSTANTIATE_TEST_SUITE_P(Operations, NulInAText, testing::ValuesIn(nul_cases()),
                         [](const testing::TestParamInfo<NulCase> &test) { return std::string(test.param.name); });

// The project path is refused before libgit2 starts: no repository is made at
// the folder the path would be cut to.
TEST(NulInAText, ProjectPathIsRefusedBeforeAnythingIsMade)
{
    TempDir folder("kelvo-nul-project");
    kelvo::test::PluginSession session({.editor = {.project_dir = folder.path()}});

    const CallOutcome outcome = session.call("_initialize", text_with_nul(folder.path().string(), "x"));

    EXPECT_EQ(outcome.result, Value(false));
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{refusal("_initialize")});
    EXPECT_FALSE(fs::exists(folder / ".git"));
    EXPECT_FALSE(fs::exists(folder / ".gitignore"));
}

// A text whose every byte is handed on with its length may hold a NUL: the
// line diff takes it as it is, as content that is not text (git shows no
// lines for it either), with no error.
TEST(NulInAText, TheTextOfALineDiffIsContentLikeAnyOther)
{
    Fixture fixture;
    OpenedRepository plugin(fixture.git, fixture.work, {.editor = {.project_dir = fixture.work}});
    ASSERT_EQ(plugin.initialized().result, Value(true));

    const CallOutcome outcome =
        plugin.session().call("_get_line_diff", "s.txt", text_with_nul("edited and staged\n", "more\n"));

    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
    EXPECT_EQ(outcome.result, empty_dictionaries());
}

} // namespace
