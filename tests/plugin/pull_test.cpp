// _pull as the editor calls it, against a folder remote, git daemon, smart
// HTTP(S) and SSH on 127.0.0.1: the fast-forward, the merge left for _commit (with
// and without conflicts), the branch that is up to date, and the roads that
// stop early.
// What the plugin did is read back with the git command line.
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputType;
using kelvo::test::CallOutcome;
using kelvo::test::error_texts;
using kelvo::test::NetworkFixture;
using kelvo::test::printed_texts;
using kelvo::test::read_file;
using kelvo::test::texts_of;
using kelvo::test::Transport;
using kelvo::test::trimmed;
using kelvo::test::write_file;
using Texts = std::vector<std::string>;

// The plugin's first printed line for a pull from origin. The other two tests use the remote they
// passed, and the end line is printed only when the pull is not stopped early.
const std::string start_line = "GitPlugin: Performing pull from origin";
const std::string end_line = "GitPlugin: Pull ended";
// These two are pushed as errors, not printed, when _pull leaves a merge for _commit.
const std::string staged_error = "GitPlugin: Changes are staged. Make a merge commit.";
const std::string conflict_error = "GitPlugin: Index has conflicts. Solve conflicts and make a merge commit.";

// Adds the location suffix for _pull with the given number, as the plugin's failed checks end.
std::string located(int line) { return kelvo::test::located("_pull", line); }

// The plugin's own lines, without the remote callbacks' progress lines.
Texts plugin_lines(const CallOutcome &outcome)
{
    Texts lines;
    for (const std::string &line : printed_texts(outcome)) {
        // rfind at position 0 is a prefix test. It keeps the plugin's own lines and drops the
        // remote callbacks' progress lines.
        if (line.rfind("GitPlugin: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class Pull : public testing::TestWithParam<Transport> {
protected:
    // Each test builds a new fixture from its transport parameter, so every transport gets its own
    // remote and project.
    NetworkFixture fixture{GetParam()};

    [[nodiscard]] std::string project_id(const std::string &revision) const
    {
        return fixture.id_of(fixture.project(), revision);
    }
    [[nodiscard]] std::string git_status() const
    {
        // Porcelain v1 without untracked files: an empty string means no staged or unstaged change
        // in tracked files.
        return fixture.git()(fixture.project(), {"status", "--porcelain=v1", "--untracked-files=no"});
    }
    [[nodiscard]] Texts parents_of_head() const
    {
        // rev-list prints "<head> <parent> <parent>" on one line. The loop skips the first id and
        // splits the rest at spaces. "h p q" gives start 1 and next 3, so "p", then next npos, so
        // "q". A root commit gives no ids.
        const std::string line = trimmed(fixture.git()(fixture.project(), {"rev-list", "--parents", "-n1", "HEAD"}));
        Texts ids;
        std::string::size_type start = line.find(' ');
        while (start != std::string::npos) {
            const std::string::size_type next = line.find(' ', start + 1);
            ids.push_back(line.substr(start + 1, next == std::string::npos ? next : next - start - 1));
            start = next;
        }
        return ids;
    }
};

TEST_P(Pull, FastForwardsTheBranchTheIndexAndTheWorkingTree)
{
    // The remote gets a new commit before the plugin opens the project, so the project is one
    // commit behind.
    const std::string theirs = fixture.push_from_seed("a.txt", "second\n", "second");
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    EXPECT_EQ(plugin_lines(outcome), (Texts{start_line, "GitPlugin: Fast Forwarded", end_line}));
    // The start line must come first, before any progress line of the fetch.
    EXPECT_EQ(printed_texts(outcome).front(), start_line);
    EXPECT_EQ(project_id("HEAD"), theirs);
    EXPECT_EQ(trimmed(fixture.git()(fixture.project(), {"symbolic-ref", "HEAD"})), "refs/heads/main");
    EXPECT_EQ(read_file(fixture.project() / "a.txt"), "second\n");
    EXPECT_EQ(git_status(), "");
    // The fetch went through "pull", not "fetch".
    EXPECT_EQ(trimmed(fixture.git()(fixture.project(),
                                    {"reflog", "show", "-n1", "--format=%gs", "refs/remotes/origin/main"})),
              "pull");
}

TEST_P(Pull, UpToDateCleansTheRepositoryState)
{
    fixture.open_plugin();
    // A leftover of an abandoned merge, which the up-to-date road removes.
    write_file(fixture.project() / ".git" / "MERGE_MSG", "abandoned\n");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    EXPECT_EQ(plugin_lines(outcome), (Texts{start_line, "GitPlugin: Already up to date", end_line}));
    EXPECT_FALSE(fs::exists(fixture.project() / ".git" / "MERGE_MSG"));
}

TEST_P(Pull, ALocalBranchAheadIsUpToDate)
{
    fixture.open_plugin();
    // The project is ahead and the remote has nothing new, so HEAD must stay on the local commit.
    const std::string mine = fixture.commit_in_project("b.txt", "mine\n", "mine");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{});
    EXPECT_EQ(plugin_lines(outcome), (Texts{start_line, "GitPlugin: Already up to date", end_line}));
    EXPECT_EQ(project_id("HEAD"), mine);
}

TEST_P(Pull, DivergedWithoutConflictsStagesTheMergeAndCommitMakesTwoParents)
{
    const std::string theirs = fixture.push_from_seed("theirs.txt", "theirs\n", "theirs");
    fixture.open_plugin();
    const std::string mine = fixture.commit_in_project("mine.txt", "mine\n", "mine");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{staged_error});
    // No end line is printed here either, even though the fetch and merge succeeded.
    EXPECT_EQ(plugin_lines(outcome), (Texts{start_line, end_line}));
    // The branch has not moved; the merge waits in the index and the working
    // tree, with git's own merge state naming the fetched commit.
    EXPECT_EQ(project_id("HEAD"), mine);
    EXPECT_EQ(read_file(fixture.project() / "theirs.txt"), "theirs\n");
    EXPECT_EQ(git_status(), "A  theirs.txt\n");
    EXPECT_EQ(trimmed(read_file(fixture.project() / ".git" / "MERGE_HEAD")), theirs);

    const CallOutcome commit = fixture.session().call("_commit", "Merge origin");
    EXPECT_EQ(error_texts(commit), Texts{});
    // After the pull, _commit makes a merge commit whose parents are the local commit first and
    // the fetched one second, and it removes MERGE_HEAD.
    EXPECT_EQ(parents_of_head(), (Texts{mine, theirs}));
    EXPECT_FALSE(fs::exists(fixture.project() / ".git" / "MERGE_HEAD"));
    EXPECT_EQ(trimmed(fixture.git()(fixture.project(), {"show", "-s", "--format=%s", "HEAD"})), "Merge origin");
}

TEST_P(Pull, DivergedWithConflictsLeavesThemForTheUserThenCommitMakesTwoParents)
{
    const std::string theirs = fixture.push_from_seed("a.txt", "theirs\n", "theirs");
    fixture.open_plugin();
    const std::string mine = fixture.commit_in_project("a.txt", "mine\n", "mine");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome), Texts{conflict_error});
    EXPECT_EQ(plugin_lines(outcome), (Texts{start_line, end_line}));
    EXPECT_EQ(project_id("HEAD"), mine);
    // "UU" marks the file as changed by both sides and left unmerged in the index.
    EXPECT_EQ(git_status(), "UU a.txt\n");
    // Both sides in the file, in merge style.
    const std::string conflicted = read_file(fixture.project() / "a.txt");
    EXPECT_EQ(conflicted.rfind("<<<<<<< ", 0), 0U) << conflicted;
    EXPECT_NE(conflicted.find("mine\n=======\ntheirs\n>>>>>>> "), std::string::npos) << conflicted;

    // The user resolves the file, stages it and commits, all in the editor.
    write_file(fixture.project() / "a.txt", "both\n");
    // Staging the resolved file through the plugin clears the conflict, so _commit can then write
    // the two-parent commit.
    EXPECT_EQ(error_texts(fixture.session().call("_stage_file", "a.txt")), Texts{});
    const CallOutcome commit = fixture.session().call("_commit", "Merge origin");
    EXPECT_EQ(error_texts(commit), Texts{});
    EXPECT_EQ(parents_of_head(), (Texts{mine, theirs}));
    EXPECT_EQ(read_file(fixture.project() / "a.txt"), "both\n");
}

TEST_P(Pull, LocalChangesThatTheFastForwardWouldOverwriteStopItBeforeTheBranchMoves)
{
    fixture.push_from_seed("a.txt", "second\n", "second");
    fixture.open_plugin();
    const std::string mine = project_id("HEAD");
    // An uncommitted change to the file that the fast-forward would replace.
    write_file(fixture.project() / "a.txt", "unsaved work\n");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    // The checkout refuses with -13 before the branch moves, so HEAD and the working file keep
    // their values and no end line follows.
    EXPECT_EQ(error_texts(outcome), Texts{"GitPlugin: Failed to checkout HEAD reference. Error -13: 1 conflict "
                                          "prevents checkout" +
                                          located(480)});
    EXPECT_EQ(plugin_lines(outcome), Texts{start_line});
    EXPECT_EQ(project_id("HEAD"), mine);
    EXPECT_EQ(read_file(fixture.project() / "a.txt"), "unsaved work\n");
}

TEST_P(Pull, ABranchTheRemoteLacksHasNoMergeEntry)
{
    fixture.open_plugin();
    // The new local branch has no counterpart on the remote, so no merge entry is found for it.
    fixture.git()(fixture.project(), {"checkout", "-q", "-b", "topic"});
    const std::string before = project_id("HEAD");

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(error_texts(outcome),
              Texts{"GitPlugin: Could not find remote branch HEAD for topic. Try pushing the branch first."});
    EXPECT_EQ(plugin_lines(outcome), Texts{start_line});
    EXPECT_EQ(project_id("HEAD"), before);
    EXPECT_EQ(git_status(), "");
}

TEST_P(Pull, AMissingRemoteFailsTheLookup)
{
    fixture.open_plugin();
    // The start line names the remote as given. The lookup fails with -3 before any fetch.
    const CallOutcome outcome = fixture.session().call("_pull", "upstream");
    EXPECT_EQ(printed_texts(outcome), Texts{"GitPlugin: Performing pull from upstream"});
    EXPECT_EQ(error_texts(outcome), Texts{"GitPlugin: Could not lookup remote \"upstream\". Error -3: remote "
                                          "'upstream' does not exist" +
                                          located(427)});
}

// Six transports, named by name_of, run every Pull test.
INSTANTIATE_TEST_SUITE_P(Transports, Pull,
                         testing::Values(Transport::local_path, Transport::file_url, Transport::git_daemon, Transport::smart_http,
                                         Transport::https, Transport::ssh),
                         [](const testing::TestParamInfo<Transport> &case_info) {
                             return std::string(kelvo::test::name_of(case_info.param));
                         });

class PullUnreachable : public testing::Test {
protected:
    // A folder remote that the tests below point elsewhere or bypass.
    NetworkFixture fixture{Transport::local_path};
};

TEST_F(PullUnreachable, AFailedConnectionShowsOnlyTheStartLineAndTheConnectionError)
{
    const std::string url = "git://127.0.0.1:" + std::to_string(kelvo::test::free_loopback_port()) + "/origin.git";
    fixture.git()(fixture.project(), {"remote", "set-url", "origin", url});
    fixture.open_plugin();

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(printed_texts(outcome), Texts{start_line});
    const Texts errors = error_texts(outcome);
    ASSERT_EQ(errors.size(), 1U);
    // The report is matched by a helper given its fixed start and its location suffix, not by
    // exact equality.
    EXPECT_TRUE(kelvo::test::is_refused_connection_report(
        errors[0],
        "GitPlugin: Could not connect to remote \"origin\". Are your credentials correct? Try using a PAT "
        "token (in case you are using Github) as your password. Error -1: failed to connect to 127.0.0.1: ",
        located(438)));
}

TEST_F(PullUnreachable, ADetachedHeadFetchesTheEmptyBranchNameAndFails)
{
    fixture.open_plugin();
    // With a detached HEAD, there is no branch name to fetch. Only the last error is checked, by
    // prefix and location, because other errors may come before it.
    fixture.git()(fixture.project(), {"checkout", "-q", "--detach"});

    const CallOutcome outcome = fixture.session().call("_pull", "origin");

    EXPECT_EQ(plugin_lines(outcome), Texts{start_line});
    const Texts errors = error_texts(outcome);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("GitPlugin: Could not fetch data from remote. Error ", 0), 0U) << errors.back();
    EXPECT_TRUE(errors.back().ends_with(located(450))) << errors.back();
}

} // namespace
