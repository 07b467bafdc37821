// _commit after a _pull that merged: the merge commit with HEAD's commit and
// the merged one as parents, the merge state cleaned up after it, conflicts
// refused until they are resolved, and the merge state followed where the
// repository holds it: aborted outside the editor, left to another
// repository, or committed by a later run of the host program. The remote is
// a bare repository in a temporary folder, reached by its path.
#include "commit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::test::CallOutcome;
using kelvo::test::CommitFixture;
using kelvo::test::pushed_error;
using kelvo::test::TempDir;
using kelvo::test::write_file;
using Records = std::vector<OutputRecord>;

const Records nothing_shown;

const OutputRecord merge_staged = pushed_error("GitPlugin: Changes are staged. Make a merge commit.");
const OutputRecord merge_conflicted =
    pushed_error("GitPlugin: Index has conflicts. Solve conflicts and make a merge commit.");

bool shows(const Records &output, const OutputRecord &record)
{
    return std::find(output.begin(), output.end(), record) != output.end();
}

class CommitAfterPull : public CommitFixture {
protected:
    // The work tree and an upstream repository ("origin", by path) grown
    // apart from one commit: upstream by a commit pushed from another clone,
    // the work tree by a commit of its own. Conflicting: both change
    // shared.txt. Answers upstream's commit, the one a pull merges.
    std::string build_diverged(bool conflicting)
    {
        git(upstream(), {"init", "-q", "--bare"});
        git.init(work());
        write("shared.txt", "base\n");
        git.commit_all(work(), "base");
        run({"remote", "add", "origin", upstream().string()});
        run({"push", "-q", "origin", "main"});

        git(other_.path(), {"clone", "-q", upstream().string(), "."});
        write_file(other_ / (conflicting ? "shared.txt" : "upstream.txt"), "upstream\n");
        git.commit_all(other_.path(), "upstream change");
        git(other_.path(), {"push", "-q", "origin", "main"});

        write(conflicting ? "shared.txt" : "local.txt", "local\n");
        git.commit_all(work(), "local change");
        return git(other_.path(), {"rev-parse", "HEAD"}).substr(0, 40);
    }

    // The pull that leaves the merge to commit, with the outcome it reports.
    void pull_expecting(const OutputRecord &outcome)
    {
        const CallOutcome pulled = session().call("_pull", "origin");
        ASSERT_TRUE(shows(pulled.output, outcome)) << "the pull did not merge";
        ASSERT_TRUE(fs::exists(work() / ".git" / "MERGE_HEAD"));
    }

    void expect_no_merge_state() const
    {
        for (const char *name : {"MERGE_HEAD", "MERGE_MSG", "MERGE_MODE"}) {
            EXPECT_FALSE(fs::exists(work() / ".git" / name)) << name << " was left behind";
        }
    }

    [[nodiscard]] const fs::path &upstream() const noexcept { return upstream_.path(); }

    // A second repository, for a pending merge that outlives its own.
    TempDir elsewhere{"kelvo-commit-elsewhere"};

private:
    TempDir upstream_{"kelvo-upstream"};
    TempDir other_{"kelvo-other-clone"};
};

// A merge without conflicts: the commit has HEAD's commit first and the merged
// one second, holds the merged index, takes the editor's message as it is,
// and ends the merge state; the commit after it is an ordinary one again.
TEST_F(CommitAfterPull, CleanMergeBecomesTheTwoParentCommitAndEndsTheMergeState)
{
    const std::string merged = build_diverged(false);
    const std::string local = id_of("HEAD");
    open();
    pull_expecting(merge_staged);
    const std::string merged_tree = trimmed({"write-tree"});

    const CallOutcome outcome = commit("Merge upstream");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), (std::vector<std::string>{local, merged}));
    EXPECT_EQ(id_of("HEAD^{tree}"), merged_tree);
    EXPECT_EQ(git(work(), {"ls-tree", "--name-only", "HEAD"}), "local.txt\nshared.txt\nupstream.txt\n");
    EXPECT_EQ(git(work(), {"log", "-1", "--format=%B"}), "Merge upstream\n");
    EXPECT_EQ(trimmed({"symbolic-ref", "HEAD"}), "refs/heads/main");
    expect_no_merge_state();

    const std::string merge_commit = id_of("HEAD");
    write("after.txt", "after\n");
    run({"add", "after.txt"});
    EXPECT_EQ(commit("after the merge").output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{merge_commit});
}

// Conflicts from the pull stay in the index: the commit is refused at the tree
// step and the merge stays pending, so that once the conflict is resolved and
// staged, the next commit is the merge commit.
TEST_F(CommitAfterPull, ConflictsAreRefusedAndTheResolvedMergeIsCommittedNext)
{
    const std::string merged = build_diverged(true);
    const std::string local = id_of("HEAD");
    open();
    pull_expecting(merge_conflicted);

    const CallOutcome refused = commit("too early");

    EXPECT_EQ(refused.output, Records{pushed_error("GitPlugin: Could not write index to tree. Error -10: cannot "
                                                   "create a tree from a not fully merged index. in "
                                                   "kelvo-git-plugin/src/git_plugin:_commit#L99")});
    EXPECT_EQ(id_of("HEAD"), local);
    EXPECT_TRUE(fs::exists(work() / ".git" / "MERGE_HEAD"));

    write("shared.txt", "local and upstream\n");
    run({"add", "shared.txt"});
    const CallOutcome resolved = commit("Merge, resolved");

    EXPECT_EQ(resolved.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), (std::vector<std::string>{local, merged}));
    EXPECT_EQ(git(work(), {"show", "HEAD:shared.txt"}), "local and upstream\n");
    expect_no_merge_state();
}

// A merge that the pull left and the user then aborted outside the editor
// (git merge --abort) is no merge any more: the commit is an ordinary one on
// HEAD's commit, and the remote's commit stays unmerged, for the next pull.
TEST_F(CommitAfterPull, MergeAbortedOutsideTheEditorGivesAnOrdinaryCommit)
{
    const std::string merged = build_diverged(false);
    const std::string local = id_of("HEAD");
    open();
    pull_expecting(merge_staged);
    // git undoes a merge only over files whose times and numbers in the
    // index are as it records them itself, which those a Windows build under
    // Wine wrote are not: it looks at the files again first.
    run({"update-index", "-q", "--refresh"});
    run({"merge", "--abort"});
    write("after-abort.txt", "after\n");
    run({"add", "after-abort.txt"});
    const std::string staged_tree = trimmed({"write-tree"});

    const CallOutcome outcome = commit("after the abort");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{local});
    EXPECT_EQ(id_of("HEAD^{tree}"), staged_tree);
    EXPECT_NE(git.try_run(work(), {"merge-base", "--is-ancestor", merged, "HEAD"}).exit_code, 0)
        << "the remote's commit was recorded as merged";
    expect_no_merge_state();
}

// The pending merge belongs to its repository: another repository that the
// editor opens meanwhile, in no merge of its own, gets ordinary commits, and
// the merge is still there to commit when the editor comes back.
TEST_F(CommitAfterPull, PendingMergeStaysWithItsRepository)
{
    const std::string merged = build_diverged(false);
    const std::string local = id_of("HEAD");
    open();
    pull_expecting(merge_staged);
    git.init(elsewhere.path());
    write_file(elsewhere / "e.txt", "e\n");
    git.commit_all(elsewhere.path(), "elsewhere");
    std::string parent = git(elsewhere.path(), {"rev-parse", "HEAD"}).substr(0, 40);
    ASSERT_EQ(session().call("_initialize", elsewhere.path().string()).result, kelvo::host::Value(true));

    for (int attempt = 0; attempt < 2; ++attempt) {
        write_file(elsewhere / "e.txt", std::string(static_cast<std::size_t>(attempt) + 2, 'e') + "\n");
        git(elsewhere.path(), {"add", "e.txt"});
        EXPECT_EQ(commit("ordinary here").output, nothing_shown) << "attempt " << attempt;
        EXPECT_EQ(parents_of("HEAD", elsewhere.path()), std::vector<std::string>{parent}) << "attempt " << attempt;
        parent = git(elsewhere.path(), {"rev-parse", "HEAD"}).substr(0, 40);
    }

    ASSERT_EQ(session().call("_initialize", work().string()).result, kelvo::host::Value(true));
    EXPECT_EQ(commit("Merge upstream").output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), (std::vector<std::string>{local, merged}));
    expect_no_merge_state();
}

// A merge state on a branch without commits (another repository that holds
// the merged commit): merging into an empty branch is a fast-forward, so the
// commit's one parent is the merged commit, the merge state ends, and the
// next commit is an ordinary one.
TEST_F(CommitAfterPull, MergeStateOnABranchWithoutCommitsGetsTheMergedCommitAsItsOnlyParent)
{
    const std::string merged = build_diverged(false);
    git.init(elsewhere.path());
    git(elsewhere.path(), {"fetch", "-q", upstream().string(), "main"});
    write_file(elsewhere / ".git" / "MERGE_HEAD", merged + "\n");
    write_file(elsewhere / "e.txt", "e\n");
    git(elsewhere.path(), {"add", "e.txt"});
    open_at(elsewhere.path(), kelvo::test::Identity::runner, true);

    const CallOutcome outcome = commit("first, on top of the merged history");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("refs/heads/main", elsewhere.path()), std::vector<std::string>{merged});
    EXPECT_EQ(git(elsewhere.path(), {"ls-tree", "--name-only", "HEAD"}), "e.txt\n");
    EXPECT_FALSE(fs::exists(elsewhere / ".git" / "MERGE_HEAD"));

    const std::string first = git(elsewhere.path(), {"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(commit("ordinary again").output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD", elsewhere.path()), std::vector<std::string>{first});
}

// The editor closed between the pull and the commit: one run of the host
// program pulls and leaves the merge, the next one commits it as the merge
// commit, and the merge state ends.
TEST_F(CommitAfterPull, MergeLeftByOneRunOfTheHostIsCommittedByTheNext)
{
    const std::string merged = build_diverged(false);
    const std::string local = id_of("HEAD");

    const kelvo::test::ProcessResult pulled = kelvo::test::run_host_program(work(), git.home(), {"pull", "origin"});
    EXPECT_NE(pulled.err.find("GitPlugin: Changes are staged. Make a merge commit."), std::string::npos)
        << pulled.out << pulled.err;
    ASSERT_TRUE(fs::exists(work() / ".git" / "MERGE_HEAD")) << pulled.out << pulled.err;
    EXPECT_EQ(id_of("HEAD"), local);

    const kelvo::test::ProcessResult committed =
        kelvo::test::run_host_program(work(), git.home(), {"commit", "Merge upstream"});

    EXPECT_EQ(committed.exit_code, 0) << committed.out << committed.err;
    EXPECT_EQ(parents_of("HEAD"), (std::vector<std::string>{local, merged}));
    EXPECT_EQ(git(work(), {"ls-tree", "--name-only", "HEAD"}), "local.txt\nshared.txt\nupstream.txt\n");
    expect_no_merge_state();
}

} // namespace
