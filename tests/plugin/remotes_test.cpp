// _get_remotes, _create_remote and _remove_remote as the editor calls them,
// checked against what the git command line sees in the same repository
// (`git remote`, `git remote -v`, its configuration and its references).
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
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
using kelvo::test::PluginSession;
using kelvo::test::pushed_error;
using kelvo::test::TempDir;
using kelvo::test::write_file;
using Records = std::vector<OutputRecord>;
using Names = std::vector<std::string>;

// Byte strings used to build remote names that contain non-ASCII bytes.
const std::string u_umlaut = "\xC3\xBC";
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";

// A repository with one commit, open in the plugin, with libgit2 reading the
// runner's global configuration as git does.
class Remotes : public testing::Test {
protected:
    // work_ is built from fixture_, which is declared before it and so is already made. The
    // repository gets one commit before the plugin opens it in SetUp.
    Remotes() : work_(fixture_ / "repository")
    {
        git_.init(work_);
        write_file(work_ / "a.txt", "a\n");
        git_.commit_all(work_, "first");
    }

    void SetUp() override
    {
        // Opened in SetUp rather than in the constructor, so the ASSERT can stop the test when
        // initialization does not answer true.
        opened_.emplace(git_, work_);
        ASSERT_EQ(opened_->initialized().result, Value(true));
    }
    // Ends the plugin session at the end of each test, before the fixture's members are destroyed.
    void TearDown() override { opened_.reset(); }

    // Runs git in the repository and returns its standard output.
    std::string git(const std::vector<std::string> &arguments) const { return git_(work_, arguments); }
    template <typename... Arguments>
    CallOutcome call(std::string_view operation, const Arguments &...arguments)
    {
        return opened_->session().call(operation, arguments...);
    }

    // The names that _get_remotes answered, after checking that the answer
    // is an array typed to String and that nothing was shown.
    Names listed_names()
    {
        // Listing must print nothing. An answer that is not an array is recorded as a failure, and
        // the empty list is returned instead.
        const CallOutcome outcome = call("_get_remotes");
        EXPECT_EQ(outcome.output, Records{});
        Names names;
        if (!outcome.result.is<Array>()) {
            ADD_FAILURE() << "_get_remotes answered no array";
            return names;
        }
        const Array &array = outcome.result.as<Array>();
        // The array must be typed to String, not untyped.
        EXPECT_EQ(array.element_type(), KX_VARIANT_TYPE_STRING);
        for (std::size_t i = 0; i < array.size(); ++i) {
            names.push_back(array[i].as<kelvo::host::String>().utf8());
        }
        return names;
    }

    // `git remote`, one name a line.
    Names names_by_git() const
    {
        Names names;
        const std::string listing = git({"remote"});
        // Splits git's output at each newline. Empty output gives no names.
        for (std::size_t start = 0; start < listing.size();) {
            const std::size_t end = listing.find('\n', start);
            names.push_back(listing.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }

private:
    GitRunner git_;
    TempDir fixture_{"kelvo-remotes"};
    fs::path work_;
    std::optional<OpenedRepository> opened_;
};

// The report of a failed check of these operations.
OutputRecord failure(const std::string &message, const std::string &libgit2_text, const std::string &operation,
                     int line)
{
    // Builds "GitPlugin: <message>. <libgit2 text> in
    // kelvo-git-plugin/src/git_plugin:<operation>#L<line>". The libgit2 text already begins with
    // "Error <code>: ".
    return pushed_error("GitPlugin: " + message + ". " + libgit2_text + " in kelvo-git-plugin/src/git_plugin:" +
                        operation + "#L" + std::to_string(line));
}

TEST_F(Remotes, NoneConfiguredIsAnEmptyList)
{
    EXPECT_EQ(listed_names(), Names{});
}

TEST_F(Remotes, ListedAsGitListsThem)
{
    // The names mix case, a slash, dots and non-ASCII bytes. The plugin's list must match git's
    // listing in the same order, whatever that order is.
    const Names added = {"zeta", "origin", "Beta", "alpha", u_umlaut + "-ursprung", nihon, "team/upstream",
                         "with.dots"};
    for (const std::string &name : added) {
        git({"remote", "add", name, "https://example.invalid/" + name + ".git"});
    }
    const Names by_git = names_by_git();
    ASSERT_EQ(by_git.size(), added.size());
    EXPECT_EQ(listed_names(), by_git);
}

// Each name is created by the plugin, seen by git with the URL that went with
// it, listed by the plugin, removed again by the plugin and gone for git.
struct NamedRemote {
    const char *label;
    std::string name;

    friend void PrintTo(const NamedRemote &remote, std::ostream *out) { *out << remote.label; }
};

class RemoteRoundTrip : public Remotes, public testing::WithParamInterface<NamedRemote> {};

TEST_P(RemoteRoundTrip, CreatedListedAndRemoved)
{
    const std::string &name = GetParam().name;
    const std::string url = "https://example.invalid/projects/" + name + ".git";

    // The editor passes the name first and the URL second.
    const CallOutcome created = call("_create_remote", name, url);
    EXPECT_TRUE(created.result.is_nil());
    EXPECT_EQ(created.output, Records{});
    // git lists the one remote twice, fetch and push, each as name, tab, URL and the kind in
    // brackets.
    EXPECT_EQ(git({"remote", "-v"}), name + "\t" + url + " (fetch)\n" + name + "\t" + url + " (push)\n");
    // The new remote gets the default fetch refspec for its name.
    EXPECT_EQ(git({"config", "--get-all", "remote." + name + ".fetch"}),
              "+refs/heads/*:refs/remotes/" + name + "/*\n");
    EXPECT_EQ(listed_names(), Names{name});

    const CallOutcome removed = call("_remove_remote", name);
    EXPECT_TRUE(removed.result.is_nil());
    EXPECT_EQ(removed.output, Records{});
    // After removal, git lists no remote and the plugin lists an empty array.
    EXPECT_EQ(git({"remote"}), "");
    EXPECT_EQ(listed_names(), Names{});
}

INSTANTIATE_TEST_SUITE_P(Names, RemoteRoundTrip,
                         testing::Values(NamedRemote{"Origin", "origin"}, NamedRemote{"Upstream", "upstream"},
                                         NamedRemote{"WithASlash", "team/upstream"},
                                         NamedRemote{"WithDots", "with.dots"},
                                         NamedRemote{"NonAscii", "f" + u_umlaut + "r-" + nihon}),
                         [](const auto &case_info) { return std::string(case_info.param.label); });

TEST_F(Remotes, CreatingAnExistingNameReportsAndKeepsTheRemote)
{
    const std::string url = "https://example.invalid/first.git";
    git({"remote", "add", "origin", url});

    const CallOutcome outcome = call("_create_remote", "origin", "https://example.invalid/second.git");

    EXPECT_TRUE(outcome.result.is_nil());
    // libgit2 refuses the existing name with -4, and the remote keeps its first URL.
    EXPECT_EQ(outcome.output, Records{failure("Could not create remote", "Error -4: remote 'origin' already exists",
                                              "_create_remote", 301)});
    EXPECT_EQ(git({"remote", "-v"}), "origin\t" + url + " (fetch)\norigin\t" + url + " (push)\n");
}

struct RefusedName {
    const char *name;
    std::string remote;
    std::string libgit2_text;

    friend void PrintTo(const RefusedName &refused, std::ostream *out) { *out << refused.name; }
};

class RefusedRemoteName : public Remotes, public testing::WithParamInterface<RefusedName> {};

// Neither operation tests the name itself: libgit2 refuses it, and neither the
// name nor the URL is part of the create message.
TEST_P(RefusedRemoteName, IsReportedByLibgit2OnCreate)
{
    const CallOutcome outcome = call("_create_remote", GetParam().remote, "https://example.invalid/repo.git");
    EXPECT_EQ(outcome.output,
              Records{failure("Could not create remote", GetParam().libgit2_text, "_create_remote", 301)});
    // Nothing is left behind: no remote, and no "remote." key in the local configuration.
    EXPECT_EQ(git({"remote"}), "");
    EXPECT_EQ(git({"config", "--local", "--list"}).find("remote."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedRemoteName,
    testing::Values(RefusedName{"Space", "bad name", "Error -12: 'bad name' is not a valid remote name."},
                    RefusedName{"Empty", "", "Error -12: '' is not a valid remote name."}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

TEST_F(Remotes, RemovingTakesItsConfigurationAndTrackingReferences)
{
    git({"remote", "add", "origin", "https://example.invalid/origin.git"});
    git({"remote", "add", "backup", "https://example.invalid/backup.git"});
    // Tracking references for both remotes. Removing origin must delete only origin's reference.
    git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    git({"update-ref", "refs/remotes/backup/main", "HEAD"});

    const CallOutcome outcome = call("_remove_remote", "origin");

    EXPECT_EQ(outcome.output, Records{});
    EXPECT_EQ(git({"remote"}), "backup\n");
    EXPECT_EQ(git({"for-each-ref", "--format=%(refname)", "refs/remotes"}), "refs/remotes/backup/main\n");
    EXPECT_EQ(listed_names(), Names{"backup"});
}

struct MissingName {
    const char *name;
    std::string remote;
    std::string libgit2_text;

    friend void PrintTo(const MissingName &missing, std::ostream *out) { *out << missing.name; }
};

class MissingRemote : public Remotes, public testing::WithParamInterface<MissingName> {};

// The name follows the message directly, "." right after it.
TEST_P(MissingRemote, IsReportedWithItsName)
{
    git({"remote", "add", "origin", "https://example.invalid/origin.git"});

    const CallOutcome outcome = call("_remove_remote", GetParam().remote);

    EXPECT_TRUE(outcome.result.is_nil());
    // The report appends the name to the message, so ". " follows the name directly.
    EXPECT_EQ(outcome.output, Records{failure("Could not delete remote " + GetParam().remote,
                                              GetParam().libgit2_text, "_remove_remote", 311)});
    EXPECT_EQ(git({"remote"}), "origin\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, MissingRemote,
    testing::Values(MissingName{"Ascii", "nowhere", "Error -3: remote 'nowhere' does not exist"},
                    MissingName{"NonAscii", u_umlaut + nihon,
                                "Error -3: remote '" + u_umlaut + nihon + "' does not exist"},
                    MissingName{"Empty", "", "Error -12: '' is not a valid remote name."}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// After an _initialize that started libgit2 but opened no repository, libgit2
// refuses the absent repository, and the listing answers its empty array.
TEST(RemotesWithoutARepository, ReportTheirOnlyStep)
{
    TempDir fixture("kelvo-remotes");
    const fs::path not_a_folder = fixture / "a-file";
    write_file(not_a_folder, "not a folder\n");
    PluginSession session;
    // _initialize on a path that is a file answers false. The later calls then get libgit2's
    // invalid-argument error for the absent repository.
    ASSERT_EQ(session.call("_initialize", not_a_folder.string()).result, Value(false));

    const std::string invalid = "Error -1: invalid argument: 'repo'";
    const CallOutcome listed = session.call("_get_remotes");
    // Even on failure, the listing answers an empty array typed to String.
    Array empty;
    empty.set_typed(KX_VARIANT_TYPE_STRING);
    EXPECT_EQ(listed.result, Value(empty));
    ASSERT_TRUE(listed.result.is<Array>());
    EXPECT_EQ(listed.result.as<Array>().element_type(), KX_VARIANT_TYPE_STRING);
    EXPECT_EQ(listed.output, Records{failure("Could not get list of remotes", invalid, "_get_remotes", 363)});
    EXPECT_EQ(session.call("_create_remote", "origin", "https://example.invalid/repo.git").output,
              Records{failure("Could not create remote", invalid, "_create_remote", 301)});
    EXPECT_EQ(session.call("_remove_remote", "origin").output,
              Records{failure("Could not delete remote origin", invalid, "_remove_remote", 311)});
    // Shutting down still succeeds after these failures.
    EXPECT_EQ(session.call("_shut_down").result, Value(true));
}

} // namespace
