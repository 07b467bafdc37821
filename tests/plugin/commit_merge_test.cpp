// _commit after a _pull that merged: the merge commit with HEAD's commit and
// the merged one as parents, the merge state cleaned up after it, conflicts
// refused until they are resolved, and a pending merge that outlived the
// repository it belongs to. The remote is a bare repository in a temporary
// folder, reached by its path.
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

// The pending merge belongs to the object, not to the repository: after the
// editor opens another repository that does not hold the merged commit, the
// commit is refused at the lookup of that commit, every time, and nothing is
// committed there.
TEST_F(CommitAfterPull, PendingMergeWhoseCommitTheRepositoryLacksIsRefusedEveryTime)
{
    const std::string merged = build_diverged(false);
    open();
    pull_expecting(merge_staged);
    git.init(elsewhere.path());
    write_file(elsewhere / "e.txt", "e\n");
    git.commit_all(elsewhere.path(), "elsewhere");
    const std::string before = git(elsewhere.path(), {"rev-parse", "HEAD"});
    ASSERT_EQ(session().call("_initialize", elsewhere.path().string()).result, kelvo::host::Value(true));

    for (int attempt = 0; attempt < 2; ++attempt) {
        const CallOutcome outcome = commit("not a merge here");
        EXPECT_EQ(outcome.output,
                  Records{pushed_error("GitPlugin: Could not lookup commit pointed to by HEAD. Error -3: object not "
                                       "found - no match for id (" +
                                       merged + ") in kelvo-git-plugin/src/git_plugin:_commit#L133")})
            << "attempt " << attempt;
    }
    EXPECT_EQ(git(elsewhere.path(), {"rev-parse", "HEAD"}), before);
}

// A pending merge on a branch without commits: merging into an empty branch
// is a fast-forward, so the commit's one parent is the merged commit, the
// merge is no longer pending, and the next commit is an ordinary one.
TEST_F(CommitAfterPull, PendingMergeOnABranchWithoutCommitsGetsTheMergedCommitAsItsOnlyParent)
{
    const std::string merged = build_diverged(false);
    open();
    pull_expecting(merge_staged);
    // The other repository holds the merged commit, but no branch has one.
    git.init(elsewhere.path());
    git(elsewhere.path(), {"fetch", "-q", upstream().string(), "main"});
    write_file(elsewhere / "e.txt", "e\n");
    git(elsewhere.path(), {"add", "e.txt"});
    ASSERT_EQ(session().call("_initialize", elsewhere.path().string()).result, kelvo::host::Value(true));

    const CallOutcome outcome = commit("first, on top of the merged history");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("refs/heads/main", elsewhere.path()), std::vector<std::string>{merged});
    EXPECT_EQ(git(elsewhere.path(), {"ls-tree", "--name-only", "HEAD"}), "e.txt\n");

    const std::string first = git(elsewhere.path(), {"rev-parse", "HEAD"}).substr(0, 40);
    EXPECT_EQ(commit("ordinary again").output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD", elsewhere.path()), std::vector<std::string>{first});
}

} // namespace
