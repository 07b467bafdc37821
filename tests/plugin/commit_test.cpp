// _commit as the editor calls it, on repositories that the git command line
// builds and then reads back: what the commit holds (the index, not the
// working tree), its parents, the branch it moves, its message bytes and
// encoding header, the identity it takes from the configuration, and what
// stays behind when it is refused.
#include "commit_fixture.h"
#include "process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::CommitFixture;
using kelvo::test::GitRunner;
using kelvo::test::Identity;
using kelvo::test::PluginSession;
using kelvo::test::TempDir;
using kelvo::test::pushed_error;
using kelvo::test::read_file;
using kelvo::test::write_file;
using Records = std::vector<OutputRecord>;

const Records nothing_shown;

// The inode of the index file: libgit2 and git both replace the file through
// a lock file, so a new inode means the index was written.
ino_t index_inode(const fs::path &work)
{
    struct stat status {};
    EXPECT_EQ(::stat((work / ".git" / "index").c_str(), &status), 0);
    return status.st_ino;
}

// ---------------------------------------------------------------- what is committed

class Commit : public CommitFixture {};

// A repository without commits: HEAD names a branch that does not exist yet.
// The commit has no parent and creates that branch; it holds what was staged,
// not what the working tree holds since.
TEST_F(Commit, FirstCommitHasNoParentAndCreatesTheBranch)
{
    git.init(work());
    write("a.txt", "staged\n");
    write("dir/b.txt", "b\n");
    run({"add", "a.txt", "dir/b.txt"});
    write("a.txt", "changed after staging\n");
    write("untracked.txt", "u\n");
    const std::string staged_tree = trimmed({"write-tree"});

    open();
    const CallOutcome outcome = commit("first");

    EXPECT_EQ(outcome.result, Value());
    EXPECT_EQ(outcome.output, nothing_shown);
    ASSERT_FALSE(id_of("refs/heads/main").empty());
    EXPECT_EQ(trimmed({"symbolic-ref", "HEAD"}), "refs/heads/main");
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{});
    EXPECT_EQ(id_of("HEAD^{tree}"), staged_tree);
    EXPECT_EQ(git(work(), {"show", "HEAD:a.txt"}), "staged\n");
    EXPECT_EQ(git(work(), {"ls-tree", "-r", "--name-only", "HEAD"}), "a.txt\ndir/b.txt\n");
    EXPECT_EQ(read_file(work() / "a.txt"), "changed after staging\n");
}

// An orphan branch in a repository with history is unborn as well: its first
// commit is a root commit, and the branch that held the history stays put.
TEST_F(Commit, OrphanBranchGetsARootCommitAndOtherBranchesStay)
{
    git.init(work());
    write("a.txt", "a\n");
    git.commit_all(work(), "history");
    const std::string main_before = id_of("main");
    run({"checkout", "-q", "--orphan", "fresh"});
    write("a.txt", "fresh\n");
    run({"add", "a.txt"});

    open();
    const CallOutcome outcome = commit("root of fresh");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("fresh"), std::vector<std::string>{});
    EXPECT_EQ(id_of("HEAD"), id_of("fresh"));
    EXPECT_EQ(id_of("main"), main_before);
}

// An ordinary commit: HEAD's commit is the one parent, the branch moves and
// HEAD keeps naming it. Staged changes (an edit, a new file, a deletion) are
// committed; the working tree's own changes stay uncommitted.
TEST_F(Commit, OrdinaryCommitHasHeadAsItsOneParentAndLeavesUnstagedChanges)
{
    git.init(work());
    write("a.txt", "a\n");
    write("gone.txt", "gone\n");
    write("unstaged.txt", "one\n");
    git.commit_all(work(), "first");
    const std::string before = id_of("HEAD");

    write("a.txt", "a, edited\n");
    write("new.txt", "new\n");
    fs::remove(work() / "gone.txt");
    run({"add", "-A", "a.txt", "new.txt", "gone.txt"});
    write("unstaged.txt", "two\n");
    const std::string staged_tree = trimmed({"write-tree"});

    open();
    const CallOutcome outcome = commit("second");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_NE(id_of("HEAD"), before);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{before});
    EXPECT_EQ(trimmed({"symbolic-ref", "HEAD"}), "refs/heads/main");
    EXPECT_EQ(id_of("HEAD^{tree}"), staged_tree);
    EXPECT_EQ(git(work(), {"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(git(work(), {"diff", "--name-only"}), "unstaged.txt\n");
}

// Nothing staged is no reason to refuse: the commit repeats its parent's tree.
TEST_F(Commit, NothingStagedStillCommitsTheParentsTree)
{
    git.init(work());
    write("a.txt", "a\n");
    git.commit_all(work(), "first");
    const std::string before = id_of("HEAD");
    write("a.txt", "edited, not staged\n");

    open();
    const CallOutcome outcome = commit("again");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{before});
    EXPECT_EQ(id_of("HEAD^{tree}"), id_of(before + "^{tree}"));
    EXPECT_EQ(trimmed({"rev-list", "--count", "HEAD"}), "2");
}

// A detached HEAD moves itself; no branch moves and HEAD stays detached.
TEST_F(Commit, DetachedHeadMovesItselfAndNoBranch)
{
    git.init(work());
    write("a.txt", "a\n");
    git.commit_all(work(), "first");
    const std::string before = id_of("HEAD");
    run({"checkout", "-q", "--detach"});
    write("a.txt", "detached\n");
    run({"add", "a.txt"});

    open();
    const CallOutcome outcome = commit("on a detached HEAD");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{before});
    EXPECT_EQ(id_of("main"), before);
    EXPECT_NE(git.try_run(work(), {"symbolic-ref", "-q", "HEAD"}).exit_code, 0) << "HEAD is no longer detached";
}

// ---------------------------------------------------------------- the message

struct MessageCase {
    const char *name;
    std::string message;

    friend void PrintTo(const MessageCase &message, std::ostream *out) { *out << message.name; }
};

class CommitMessage : public CommitFixture, public testing::WithParamInterface<MessageCase> {};

// The commit object as git prints it: the header ends with the encoding the
// message is declared in, and the message follows byte for byte, with no
// newline added and nothing trimmed.
TEST_P(CommitMessage, IsStoredExactlyUnderTheUtf8EncodingHeader)
{
    git.init(work());
    write("a.txt", "a\n");
    git.commit_all(work(), "first");
    const std::string parent = id_of("HEAD");
    write("a.txt", "b\n");
    run({"add", "a.txt"});

    open();
    const CallOutcome outcome = commit(GetParam().message);

    EXPECT_EQ(outcome.output, nothing_shown);
    const std::string printed = git(work(), {"cat-file", "-p", "HEAD"});
    const std::string::size_type end_of_header = printed.find("\n\n");
    ASSERT_NE(end_of_header, std::string::npos) << printed;
    const std::string header = printed.substr(0, end_of_header + 1);
    const std::string signature = std::string(GitRunner::user_name) + " <" + GitRunner::user_email + "> ";
    EXPECT_TRUE(header.starts_with("tree " + id_of("HEAD^{tree}") + "\nparent " + parent + "\nauthor " + signature))
        << header;
    EXPECT_NE(header.find("\ncommitter " + signature), std::string::npos) << header;
    EXPECT_TRUE(header.ends_with("\nencoding UTF-8\n")) << header;
    EXPECT_EQ(printed.substr(end_of_header + 2), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CommitMessage,
    testing::Values(MessageCase{"Empty", ""}, MessageCase{"OneLineWithoutNewline", "Fix the door"},
                    // "Grüße, 日本 ✓ 🌳": characters of two, three and four bytes
                    MessageCase{"NonAsciiWithoutNewline",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e, \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93 \xF0\x9F\x8C\xB3"},
                    MessageCase{"TrailingNewlineKept", "Subject\n"},
                    MessageCase{"SpacesAndBlankLinesKept", "  subject  \n\n\n  body\t\n\n"},
                    MessageCase{"LooksLikeAComment", "# not a comment\n"}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- the identity

struct IdentityCase {
    const char *name;
    Identity home;                 // what HOME holds
    std::string repository_config; // the [user] lines of the repository's own configuration
    std::string expected_person;   // "Name <email>" of author and committer; empty: refused
    std::string libgit2_text;      // libgit2's reason when refused

    friend void PrintTo(const IdentityCase &identity, std::ostream *out) { *out << identity.name; }
};

class CommitIdentity : public CommitFixture, public testing::WithParamInterface<IdentityCase> {};

// The author and committer come from the Git configuration: the repository's
// own first, the user's global one after it. With no name or no e-mail the
// commit is refused with one error at its own line, after the index file was
// written already.
TEST_P(CommitIdentity, ComesFromTheRepositoryOrTheGlobalConfiguration)
{
    const IdentityCase &identity = GetParam();
    git.init(work());
    write("a.txt", "a\n");
    git.commit_all(work(), "first");
    const std::string before = id_of("HEAD");
    if (!identity.repository_config.empty()) {
        write_file(work() / ".git" / "config", read_file(work() / ".git" / "config") + identity.repository_config);
    }
    write("a.txt", "b\n");
    run({"add", "a.txt"});
    const ino_t index_before = index_inode(work());

    open(identity.home);
    const CallOutcome outcome = commit("who");

    if (identity.expected_person.empty()) {
        EXPECT_EQ(outcome.output,
                  Records{pushed_error("GitPlugin: Could not get default signature. Error -3: " +
                                       identity.libgit2_text + " in kelvo-git-plugin/src/git_plugin:_commit#L106")});
        EXPECT_EQ(id_of("HEAD"), before);
        EXPECT_NE(index_inode(work()), index_before) << "the index file was not written before the refusal";
        EXPECT_EQ(git(work(), {"diff", "--cached", "--name-only"}), "a.txt\n");
        return;
    }
    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{before});
    EXPECT_EQ(git(work(), {"log", "-1", "--format=%an <%ae>|%cn <%ce>"}),
              identity.expected_person + "|" + identity.expected_person + "\n");
}

const std::string runner_person =
    std::string(GitRunner::user_name) + " <" + GitRunner::user_email + ">";

INSTANTIATE_TEST_SUITE_P(
    Identities, CommitIdentity,
    testing::Values(
        IdentityCase{"GlobalOnly", Identity::runner, "", runner_person, ""},
        IdentityCase{"RepositoryOnly", Identity::none,
                     "[user]\n\tname = Local Person\n\temail = local@example.invalid\n",
                     "Local Person <local@example.invalid>", ""},
        IdentityCase{"RepositoryOverridesGlobal", Identity::runner,
                     "[user]\n\tname = Local Person\n\temail = local@example.invalid\n",
                     "Local Person <local@example.invalid>", ""},
        IdentityCase{"NameFromRepositoryEmailFromGlobal", Identity::runner, "[user]\n\tname = Local Person\n",
                     "Local Person <" + std::string(GitRunner::user_email) + ">", ""},
        IdentityCase{"None", Identity::none, "", "", "config value 'user.name' was not found"},
        IdentityCase{"NameWithoutEmail", Identity::none, "[user]\n\tname = Local Person\n", "",
                     "config value 'user.email' was not found"}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- merge states left by git

// Conflicts in the index cannot become a tree: one error at the tree step,
// nothing committed, and the index file is left exactly as it was.
TEST_F(Commit, ConflictsInTheIndexAreRefusedBeforeAnythingIsWritten)
{
    build_conflicted_merge();
    const std::string before = id_of("HEAD");
    const std::string index_bytes = read_file(work() / ".git" / "index");
    const ino_t index_before = index_inode(work());

    open();
    const CallOutcome outcome = commit("merge");

    EXPECT_EQ(outcome.output, Records{pushed_error("GitPlugin: Could not write index to tree. Error -10: cannot create "
                                                   "a tree from a not fully merged index. in "
                                                   "kelvo-git-plugin/src/git_plugin:_commit#L99")});
    EXPECT_EQ(id_of("HEAD"), before);
    EXPECT_EQ(index_inode(work()), index_before);
    EXPECT_EQ(read_file(work() / ".git" / "index"), index_bytes);
    EXPECT_TRUE(fs::exists(work() / ".git" / "MERGE_HEAD"));
}

enum class ForeignMerge { stopped_before_committing, conflict_resolved_and_staged, octopus };

struct ForeignMergeCase {
    const char *name;
    ForeignMerge merge;

    friend void PrintTo(const ForeignMergeCase &merge, std::ostream *out) { *out << merge.name; }
};

class CommitInForeignMergeState : public CommitFixture, public testing::WithParamInterface<ForeignMergeCase> {};

// A merge that git itself started and left to commit is finished by the
// editor's commit: HEAD's commit first, then every commit that MERGE_HEAD
// names, in its order, over the staged tree; git's merge state is cleaned up.
TEST_P(CommitInForeignMergeState, IsTheMergeCommitAndEndsTheMergeState)
{
    std::vector<std::string> merged;
    switch (GetParam().merge) {
    case ForeignMerge::conflict_resolved_and_staged:
        merged = {build_conflicted_merge()};
        write("shared.txt", "resolved\n");
        run({"add", "shared.txt"});
        break;
    case ForeignMerge::stopped_before_committing:
        merged = {build_branches()};
        run({"merge", "-q", "--no-ff", "--no-commit", "topic"});
        break;
    case ForeignMerge::octopus:
        merged = {build_branches()};
        run({"checkout", "-q", "-b", "second", "main~1"});
        write("second.txt", "second\n");
        git.commit_all(work(), "on second");
        run({"checkout", "-q", "main"});
        merged.push_back(id_of("second"));
        run({"merge", "-q", "--no-ff", "--no-commit", "topic", "second"});
        break;
    }
    std::vector<std::string> parents = {id_of("HEAD")};
    parents.insert(parents.end(), merged.begin(), merged.end());
    ASSERT_TRUE(fs::exists(work() / ".git" / "MERGE_HEAD"));
    const std::string staged_tree = trimmed({"write-tree"});

    open();
    const CallOutcome outcome = commit("finished in the editor");

    EXPECT_EQ(outcome.output, nothing_shown);
    EXPECT_EQ(parents_of("HEAD"), parents);
    EXPECT_EQ(id_of("HEAD^{tree}"), staged_tree);
    EXPECT_EQ(git(work(), {"log", "-1", "--format=%B"}), "finished in the editor\n");
    for (const char *name : {"MERGE_HEAD", "MERGE_MSG", "MERGE_MODE"}) {
        EXPECT_FALSE(fs::exists(work() / ".git" / name)) << name << " was left behind";
    }
    EXPECT_EQ(git(work(), {"status", "--porcelain"}), "");
}

INSTANTIATE_TEST_SUITE_P(ForeignMerges, CommitInForeignMergeState,
                         testing::Values(ForeignMergeCase{"StoppedBeforeCommitting", ForeignMerge::stopped_before_committing},
                                         ForeignMergeCase{"ConflictResolvedAndStaged",
                                                          ForeignMerge::conflict_resolved_and_staged},
                                         ForeignMergeCase{"Octopus", ForeignMerge::octopus}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// A MERGE_HEAD that does not name commits: the merge cannot be finished, so
// nothing is committed and the merge state stays as it was.
TEST_F(Commit, MergeHeadThatCannotBeReadIsReportedAndNothingIsCommitted)
{
    build_branches();
    run({"merge", "-q", "--no-ff", "--no-commit", "topic"});
    write_file(work() / ".git" / "MERGE_HEAD", "not a commit id\n");
    const std::string before = id_of("HEAD");

    open();
    const CallOutcome outcome = commit("not yet");

    EXPECT_EQ(outcome.output, Records{pushed_error("GitPlugin: Could not read \"MERGE_HEAD\" file. Error -1: unable "
                                                   "to parse OID - invalid length in "
                                                   "kelvo-git-plugin/src/git_plugin:_commit#L131")});
    EXPECT_EQ(id_of("HEAD"), before);
    EXPECT_EQ(read_file(work() / ".git" / "MERGE_HEAD"), "not a commit id\n");
}

// ---------------------------------------------------------------- without a repository

// After an _initialize that started libgit2 but opened no repository, libgit2
// refuses the absent repository at the first step; nothing else happens.
TEST_F(Commit, WithoutAnOpenRepositoryTheFirstStepReports)
{
    const fs::path not_a_folder = work() / "a-file";
    write_file(not_a_folder, "not a folder\n");
    open_at(not_a_folder, Identity::runner, false);

    const CallOutcome outcome = commit("nowhere");

    EXPECT_EQ(outcome.result, Value());
    EXPECT_EQ(outcome.output, Records{pushed_error("GitPlugin: Could not get repository index. Error -1: invalid "
                                                   "argument: 'repo' in kelvo-git-plugin/src/git_plugin:_commit#L96")});
    EXPECT_EQ(read_file(not_a_folder), "not a folder\n");
}

// ---------------------------------------------------------------- against git on a generated repository

// One random change to a path of the work tree: removed, made executable,
// made a symbolic link, or written anew (also when the other changes do not
// fit what is there).
void change_at_random(std::mt19937 &random, const fs::path &file, const std::string &text)
{
    const fs::file_status status = fs::symlink_status(file);
    switch (random() % 4) {
    case 0:
        fs::remove(file);
        return;
    case 1:
        if (fs::is_regular_file(status)) {
            fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
            return;
        }
        break;
    case 2:
        if (!fs::exists(status)) {
            fs::create_directories(file.parent_path());
            fs::create_symlink("seed.txt", file);
            return;
        }
        break;
    default:
        break;
    }
    fs::remove(file);
    write_file(file, text);
}

// Rounds of random changes, some staged and some not, committed one after
// another. Each commit must hold the tree that git writes from the same index,
// have the previous commit as its parent, and leave git's view of the unstaged
// changes as it was; git walks the rounds' messages as the history, and its
// strictest check finds nothing wrong with any object.
TEST_F(Commit, MatchesGitsTreesOnGeneratedChanges)
{
    git.init(work());
    write("seed.txt", "seed\n");
    git.commit_all(work(), "seed");
    open();

    std::mt19937 random(20240611U);
    const std::vector<std::string> paths = {"a.txt",         "b.txt",          "dir/c.txt",    "dir/d.txt",
                                            "dir/sub/e.txt", "dir/sub/f.bin",  "other/g.txt",  "other/deep/h.txt",
                                            "\xC3\xA4pfel.txt", "space name.txt", "dir/sub/x.sh", "z.txt"};
    std::string history = "seed\n\n"; // git's own commit ends its message with a newline
    for (int round = 1; round <= 6; ++round) {
        const std::string message = "round " + std::to_string(round);
        for (int step = 0; step < 6; ++step) {
            const std::string &path = paths[random() % paths.size()];
            const bool staged = random() % 3 != 0;
            change_at_random(random, work() / path, message + " step " + std::to_string(step) + " " + path + "\n");
            // Stages the path as it now is, a removal included; a path that
            // never existed is no error.
            if (staged) {
                run({"update-index", "--add", "--remove", "--", path});
            }
        }
        const std::string parent = id_of("HEAD");
        const std::string staged_tree = trimmed({"write-tree"});
        const std::string unstaged = git(work(), {"diff", "--raw", "--no-abbrev"});
        history.insert(0, message + "\n");

        // No listing in between: the commit itself must see what git staged
        // since the plugin last used the index.
        const CallOutcome outcome = commit(message);

        ASSERT_EQ(outcome.output, nothing_shown) << message;
        EXPECT_EQ(parents_of("HEAD"), std::vector<std::string>{parent}) << message;
        EXPECT_EQ(id_of("HEAD^{tree}"), staged_tree) << message;
        EXPECT_EQ(git(work(), {"diff", "--cached", "--raw"}), "") << message;
        EXPECT_EQ(git(work(), {"diff", "--raw", "--no-abbrev"}), unstaged) << message;
    }

    EXPECT_EQ(git(work(), {"log", "--format=%B"}), history);
    const kelvo::test::ProcessResult fsck = git.try_run(work(), {"fsck", "--strict", "--no-dangling"});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.out << fsck.err;
    EXPECT_EQ(fsck.err, "");
}

// ---------------------------------------------------------------- kelvo-host commit

// The program opens the project, commits and shuts down, as a user runs it;
// HOME (and the XDG folder) hold the identity or nothing.
kelvo::test::ProcessResult run_host_commit(const fs::path &project, const fs::path &home, const std::string &message)
{
    return kelvo::test::run_host_program(project, home, {"commit", message});
}

TEST_F(Commit, HostProgramCommitsWhatIsStaged)
{
    git.init(work());
    write("a.txt", "a\n");
    run({"add", "a.txt"});

    const kelvo::test::ProcessResult program = run_host_commit(work(), git.home(), "from the command line");

    EXPECT_EQ(program.exit_code, 0) << program.out << program.err;
    EXPECT_EQ(git(work(), {"log", "--format=%an|%B"}), std::string(GitRunner::user_name) + "|from the command line\n");
    EXPECT_EQ(git(work(), {"ls-tree", "--name-only", "HEAD"}), "a.txt\n");
}

TEST_F(Commit, HostProgramFailsWithTheErrorWhenNoIdentityIsConfigured)
{
    git.init(work());
    write("a.txt", "a\n");
    run({"add", "a.txt"});
    const TempDir empty_home("kelvo-empty-home");

    const kelvo::test::ProcessResult program = run_host_commit(work(), empty_home.path(), "nobody");

    EXPECT_EQ(program.exit_code, 1) << program.out << program.err;
    EXPECT_NE(program.err.find("GitPlugin: Could not get default signature. Error -3: config value 'user.name' was not "
                               "found in kelvo-git-plugin/src/git_plugin:_commit#L106"),
              std::string::npos)
        << program.err;
    EXPECT_EQ(id_of("HEAD"), "");
}

} // namespace
