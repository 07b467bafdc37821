// Local branches as the editor uses them: _get_branch_list, _create_branch,
// _remove_branch, _checkout_branch and _get_current_branch_name, on fixture
// repositories that the git command line builds, with every answer and every
// change to the repository checked against what git itself sees.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::OpenedRepository;
using kelvo::test::PluginSession;
using kelvo::test::read_file;
using kelvo::test::TempDir;
using kelvo::test::texts_of;
using kelvo::test::write_file;
using Names = std::vector<std::string>;
using Records = std::vector<OutputRecord>;

// The plugin source path that every report names; is_one_report builds each report's expected
// ending from it, followed by ":" + operation + "#L" + line.
constexpr const char *source_file = "kelvo-git-plugin/src/git_plugin";
// The prefix of every local branch reference. git_branches and git_current_branch strip it from
// git's output, and it is put in front of short names so that rev-parse and show-ref read
// refs/heads/<name> and never a tag or remote of the same name.
constexpr const char *heads = "refs/heads/";

// libgit2's codes that the reports below carry.
constexpr std::int64_t generic_error = -1;
constexpr std::int64_t not_found = -3;
// The tests pin already_exists only where an existing branch is created again. Other create
// refusals leave the code open, because different names fail with different codes.
constexpr std::int64_t already_exists = -4;
constexpr std::int64_t invalid_name = -12;
// The code CheckoutOverAChange expects when a checkout would overwrite a local change.
constexpr std::int64_t checkout_conflict = -13;

// One report of a failed libgit2 call: "GitPlugin: " + message + ". Error " +
// code + ": " + libgit2's text + " in " + source file + ":" + operation +
// "#L" + line. libgit2's own text is not pinned here, only that it is there;
// the code is pinned where it tells which refusal happened.
struct Report {
    // The plugin method that failed. It appears after the source file in the report's ending.
    std::string operation;
    // The plugin source line that the report's "#L" suffix names.
    std::int32_t line = 0;
    // The plugin's own message, placed between "GitPlugin: " and ". Error ".
    std::string message;
    // nullopt accepts any code, as long as some code and some libgit2 text stand between the
    // message and the ending.
    std::optional<std::int64_t> code;
};

// Returns an AssertionResult so that EXPECT_TRUE prints why a report did not match. Example:
// {"_create_branch", 296, "Could not create branch from HEAD", -4} gives the head "GitPlugin:
// Could not create branch from HEAD. Error " and the tail " in
// kelvo-git-plugin/src/git_plugin:_create_branch#L296". The middle, "-4: <text>", is split at its
// first ": ", and "-4" must equal std::to_string(-4).
testing::AssertionResult is_one_report(const Records &output, const Report &expected)
{
    // Exactly one record is required, so an extra warning or a second report also fails. Every
    // record is printed to show what came instead.
    if (output.size() != 1) {
        auto failure = testing::AssertionFailure() << output.size() << " records instead of one report:";
        for (const OutputRecord &record : output) {
            failure << "\n  " << record.text;
        }
        return failure;
    }
    const OutputRecord &report = output.front();
    // Only a pushed error is accepted: a record with the error type and no location. A record that
    // carries a location is refused.
    if (report.type != OutputType::error || report.location) {
        return testing::AssertionFailure() << "not a pushed error: " << report.text;
    }
    const std::string head = "GitPlugin: " + expected.message + ". Error ";
    const std::string tail =
        std::string(" in ") + source_file + ":" + expected.operation + "#L" + std::to_string(expected.line);
    const std::string &text = report.text;
    // The size check requires at least one character between head and tail. A short text whose
    // head and tail overlap therefore cannot pass.
    if (!text.starts_with(head) || !text.ends_with(tail) || text.size() <= head.size() + tail.size()) {
        return testing::AssertionFailure() << "\n  reported: " << text << "\n  expected: " << head
                                           << "<code>: <libgit2's text>" << tail;
    }
    const std::string middle = text.substr(head.size(), text.size() - head.size() - tail.size());
    // Only the first ": " separates the code from libgit2's text, which may itself contain ": ".
    const std::size_t colon = middle.find(": ");
    // A colon at the very end would mean libgit2 gave no text, so the report is refused.
    if (colon == std::string::npos || colon + 2 == middle.size()) {
        return testing::AssertionFailure() << "no code and libgit2 text in: " << text;
    }
    // The code is compared as decimal text, so -3 must appear as "-3".
    if (expected.code && middle.substr(0, colon) != std::to_string(*expected.code)) {
        return testing::AssertionFailure() << "code " << middle.substr(0, colon) << " instead of " << *expected.code
                                           << " in: " << text;
    }
    return testing::AssertionSuccess();
}

// Turns the plugin's answer into plain names. Failures are non-fatal and any element that is not a
// String is skipped, so the comparison that follows still shows the rest of the list.
Names names_of(const Value &answer)
{
    Names names;
    if (!answer.is<kelvo::host::Array>()) {
        ADD_FAILURE() << "the branch list is no array";
        return names;
    }
    const kelvo::host::Array &array = answer.as<kelvo::host::Array>();
    // The array must be typed to String, as the empty one built in first_call_cases is, so the
    // check holds for an empty list too.
    EXPECT_EQ(array.element_type(), KX_VARIANT_TYPE_STRING) << "the branch list is not typed to String";
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is<kelvo::host::String>()) {
            ADD_FAILURE() << "element " << i << " is no String";
            continue;
        }
        names.push_back(array[i].as<kelvo::host::String>().utf8());
    }
    return names;
}

// getline drops each newline, and an empty text yields no lines. A repository without branches
// therefore lists no names.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// git ends its output with a newline. Every trailing newline is removed so that the output can be
// compared with plain names and commit ids.
std::string without_newline(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// What a branch operation may change, as git reads it: where HEAD is, every
// branch with its commit, the index, and the working tree against the index.
struct RepositoryState {
    // The full reference HEAD points to, such as "refs/heads/main", or "detached at " plus the
    // commit. Two detached states at different commits therefore differ.
    std::string head;
    // Every reference with its object, not only branches, so a change to a tag or remote-tracking
    // branch is seen too.
    std::string branches;
    // The index as ls-files -s prints it: mode, blob and stage for each path.
    std::string index;
    // --binary makes a change to a binary file compare in full, not as a bare "differ" line.
    std::string worktree_diff;
    // Porcelain v2 with every untracked file, which the index and diff fields leave out.
    std::string status;

    // The defaulted equality compares all five fields. PrintTo gives gtest a readable dump when
    // two states differ.
    friend bool operator==(const RepositoryState &, const RepositoryState &) = default;
    friend void PrintTo(const RepositoryState &state, std::ostream *out)
    {
        *out << "\nHEAD: " << state.head << "\nbranches:\n"
             << state.branches << "index:\n"
             << state.index << "diff:\n"
             << state.worktree_diff << "status:\n"
             << state.status;
    }
};

// Each test builds its repository under work with the git command line, then opens the plugin on
// it through initialize or open.
class Branches : public testing::Test {
protected:
    // Every start of libgit2 is ended, as the editor does before it frees
    // the object.
    void TearDown() override { opened_.reset(); }

    // The plugin, initialized on the fixture repository. libgit2 reads the
    // global configuration under HOME: the runner's, as git had.
    CallOutcome initialize(const fs::path &project)
    {
        // emplace replaces any repository opened before. initialized() hands back the answer and
        // output of that start.
        opened_.emplace(git, project);
        return opened_->initialized();
    }
    PluginSession &open()
    {
        // Expects _initialize to answer true with no error. The repository must already exist
        // under work, which each test builds first.
        const CallOutcome opened = initialize(work);
        EXPECT_EQ(opened.result, Value(true));
        EXPECT_EQ(texts_of(opened.output, OutputType::error), std::vector<std::string>{});
        return session();
    }

    // main (checked out) and dev at the first commit; topic one commit
    // further, where differs.txt has other content and topic.txt is added.
    void make_main_dev_topic() const
    {
        // After this, main is checked out with a clean tree, dev points at main's commit, and
        // topic is one commit ahead with a different differs.txt and an extra topic.txt.
        git.init(work);
        write("common.txt", "common\n");
        write("differs.txt", "main\n");
        git.commit_all(work, "first");
        // dev is made before any switch, so it stays at the first commit.
        run({"branch", "dev"});
        run({"checkout", "-q", "-b", "topic"});
        write("differs.txt", "topic\n");
        write("topic.txt", "topic only\n");
        git.commit_all(work, "topic");
        // Returning to main makes every test start with HEAD on main and the tree matching it.
        run({"checkout", "-q", "main"});
    }

    // Paths are relative to the repository's working tree.
    void write(const std::string &path, const std::string &text) const { write_file(work / path, text); }
    [[nodiscard]] std::string read(const std::string &path) const { return read_file(work / path); }
    std::string run(const std::vector<std::string> &arguments) const { return git(work, arguments); }

    // The local branches in git's order, which is the order of their names.
    [[nodiscard]] Names git_branches() const
    {
        Names names;
        // Restricting for-each-ref to the heads prefix lists only local branches, in git's default
        // order by reference name. substr then strips the prefix, so "refs/heads/feature/login"
        // becomes "feature/login".
        for (const std::string &ref : lines_of(run({"for-each-ref", "--format=%(refname)", heads}))) {
            names.push_back(ref.substr(std::string(heads).size()));
        }
        return names;
    }

    // The branch HEAD is on; nullopt when HEAD is detached.
    [[nodiscard]] std::optional<std::string> git_current_branch() const
    {
        // try_run is used because a nonzero exit is an expected answer here: symbolic-ref -q exits
        // nonzero without a message when HEAD is detached.
        const kelvo::test::ProcessResult result = git.try_run(work, {"symbolic-ref", "-q", "HEAD"});
        if (result.exit_code != 0) {
            return std::nullopt;
        }
        // symbolic-ref also answers for a branch that has no commit yet. In a new repository this
        // therefore gives "main".
        return without_newline(result.out).substr(std::string(heads).size());
    }

    // What the listing must answer for loose references: the branch HEAD is
    // on first, then the others in the order of their names.
    [[nodiscard]] Names expected_listing() const
    {
        // Example: git gives {"dev", "main", "topic"} with main current. rotate(begin, main, main
        // + 1) moves main to the front and keeps the rest in order, giving {"main", "dev",
        // "topic"}. A current branch that is not in the list, such as an unborn one, moves
        // nothing.
        Names names = git_branches();
        if (const std::optional<std::string> current = git_current_branch()) {
            const auto found = std::find(names.begin(), names.end(), *current);
            if (found != names.end()) {
                std::rotate(names.begin(), found, found + 1);
            }
        }
        return names;
    }

    [[nodiscard]] std::string commit_of(const std::string &revision) const
    {
        // ^{commit} peels a tag or branch to its commit. Callers pass short names, full
        // refs/heads/ names or "HEAD".
        return without_newline(run({"rev-parse", "--verify", "-q", revision + "^{commit}"}));
    }

    [[nodiscard]] bool has_branch(const std::string &name) const
    {
        // show-ref --verify matches only the full reference, so a tag or remote-tracking branch
        // with the same short name does not count.
        return git.try_run(work, {"show-ref", "--verify", "-q", heads + name}).exit_code == 0;
    }

    [[nodiscard]] RepositoryState state() const
    {
        const kelvo::test::ProcessResult symbolic = git.try_run(work, {"symbolic-ref", "-q", "HEAD"});
        // symbolic-ref is asked again rather than through git_current_branch, because the full
        // reference name is what gets compared.
        return {.head = symbolic.exit_code == 0 ? without_newline(symbolic.out) : "detached at " + commit_of("HEAD"),
                .branches = run({"for-each-ref", "--format=%(refname) %(objectname)"}),
                .index = run({"ls-files", "-s"}),
                .worktree_diff = run({"diff", "--binary"}),
                .status = run({"status", "--porcelain=v2", "--untracked-files=all"})};
    }

    Names listing()
    {
        // The listing must produce no output at all, even on an unreadable HEAD. Tests that expect
        // a report make the call themselves instead.
        const CallOutcome outcome = session().call("_get_branch_list");
        EXPECT_EQ(outcome.output, Records{});
        return names_of(outcome.result);
    }

    std::string current_name()
    {
        // Requires a String answer and no output. Where a report is expected, the tests call
        // _get_current_branch_name directly.
        const CallOutcome outcome = session().call("_get_current_branch_name");
        EXPECT_EQ(outcome.output, Records{});
        if (!outcome.result.is<kelvo::host::String>()) {
            ADD_FAILURE() << "the current branch name is no String";
            return {};
        }
        return outcome.result.as<kelvo::host::String>().utf8();
    }

    // Valid only after initialize or open has filled opened_.
    PluginSession &session() { return opened_->session(); }

    GitRunner git;
    // Declared before work, which is built from it, so it is constructed first.
    TempDir fixture{"kelvo-branches"};
    fs::path work = fixture / "repository";

private:
    // An optional, so that TearDown can end the plugin session before the temporary directory is
    // destroyed with the other members.
    std::optional<OpenedRepository> opened_;
};

// The refusal for deleting a branch that is checked out, here or in a linked working tree. Its
// code is generic_error.
Report delete_refused(const std::string &name)
{
    return {"_remove_branch", 307, "Could not delete branch reference of " + name, generic_error};
}

// ---------------------------------------------------------------- listing

TEST_F(Branches, ListsTheCheckedOutBranchFirstThenTheOthersInOrder)
{
    make_main_dev_topic();
    PluginSession &editor = open();

    // With main checked out, the others follow by name: dev, then topic.
    EXPECT_EQ(listing(), (Names{"main", "dev", "topic"}));
    EXPECT_EQ(listing(), expected_listing());

    // ASSERT, because the listings after this depend on topic being checked out.
    ASSERT_EQ(editor.call("_checkout_branch", "topic").result, Value(true));
    EXPECT_EQ(listing(), (Names{"topic", "dev", "main"}));
    EXPECT_EQ(listing(), expected_listing());
}

TEST_F(Branches, ListsOnlyLocalBranches)
{
    make_main_dev_topic();
    // A remote-tracking ref, a tag and a notes ref all point at commits, but none is under
    // refs/heads.
    run({"update-ref", "refs/remotes/origin/main", "main"});
    run({"update-ref", "refs/remotes/origin/release", "topic"});
    run({"tag", "v1.0"});
    run({"update-ref", "refs/notes/commits", "main"});
    open();

    EXPECT_EQ(listing(), (Names{"main", "dev", "topic"}));
}

// libgit2 yields the loose references (in the order of their names) before
// the packed ones; the listing keeps that order and sorts nothing.
TEST_F(Branches, KeepsTheOrderInWhichTheBranchesCome)
{
    make_main_dev_topic();
    // pack-refs moves main, dev and topic into packed-refs, and the two branches made after it
    // stay loose. The listing is then main as the current branch, the loose alpha and zeta, and
    // finally the packed dev and topic, which git's sorted order would not give.
    run({"pack-refs", "--all"});
    run({"branch", "zeta"});
    run({"branch", "alpha"});
    open();

    EXPECT_EQ(listing(), (Names{"main", "alpha", "zeta", "dev", "topic"}));
}

// ---------------------------------------------------------------- a repository without commits

TEST_F(Branches, NewRepositoryHasNoBranchNoNameAndNoCommitToBranchFrom)
{
    // A repository without commits: HEAD names main, but no reference for main exists yet.
    git.init(work);
    PluginSession &editor = open();

    EXPECT_EQ(listing(), Names{});
    // An unborn HEAD gives an empty name with no report, since current_name demands empty output.
    EXPECT_EQ(current_name(), "");

    // There is no commit to branch from, so the HEAD lookup fails with not_found and no reference
    // is made.
    const CallOutcome created = editor.call("_create_branch", "first");
    EXPECT_TRUE(created.result.is_nil());
    EXPECT_TRUE(is_one_report(created.output,
                              {"_create_branch", 290, "Could not get HEAD commit ID", not_found}));
    EXPECT_EQ(git_branches(), Names{});
    EXPECT_EQ(git_current_branch(), "main");
}

// ---------------------------------------------------------------- a detached HEAD

TEST_F(Branches, DetachedHeadListsInOrderNamesNoBranchAndBranchesFromItsCommit)
{
    make_main_dev_topic();
    write("later.txt", "later\n");
    git.commit_all(work, "second on main");
    // HEAD is detached at the first commit, where dev also points, and no longer where main now
    // is.
    run({"checkout", "-q", "--detach", "main~1"});
    const std::string detached = commit_of("HEAD");
    ASSERT_NE(detached, commit_of("main"));
    PluginSession &editor = open();

    // With no current branch, none is moved to the front and the names keep git's order.
    EXPECT_EQ(listing(), (Names{"dev", "main", "topic"}));

    const CallOutcome name = editor.call("_get_current_branch_name");
    EXPECT_EQ(name.result, Value::text(""));
    EXPECT_TRUE(is_one_report(name.output, {"_get_current_branch_name", 356,
                                            "Could not get branch name from current branch reference", generic_error}));

    const CallOutcome created = editor.call("_create_branch", "from-detached");
    EXPECT_EQ(created.output, Records{});
    // The new branch takes the detached commit, not the commit of any branch.
    EXPECT_EQ(commit_of("from-detached"), detached);
    EXPECT_EQ(git_current_branch(), std::nullopt) << "HEAD was attached to a branch";
    EXPECT_EQ(commit_of("HEAD"), detached);
}

// A HEAD that cannot be read tells no branch apart: each one keeps its place,
// none is shown as the current one and none is left out.
TEST_F(Branches, UnreadableHeadListsEveryBranchInOrder)
{
    make_main_dev_topic();
    PluginSession &editor = open();
    // HEAD is overwritten after the plugin has opened the repository, so the plugin must read it
    // again on each call.
    write(".git/HEAD", "neither a reference nor a commit\n");

    EXPECT_EQ(listing(), (Names{"dev", "main", "topic"}));

    const CallOutcome name = editor.call("_get_current_branch_name");
    EXPECT_EQ(name.result, Value::text(""));
    EXPECT_TRUE(is_one_report(name.output, {"_get_current_branch_name", 345, "Could not find repository HEAD", {}}));
}

// ---------------------------------------------------------------- creating

TEST_F(Branches, CreatesAtTheHeadCommitAndLeavesHeadWhereItWas)
{
    make_main_dev_topic();
    // An uncommitted change shows that creating a branch leaves the working tree and the index
    // alone.
    write("differs.txt", "an uncommitted change\n");
    PluginSession &editor = open();
    const RepositoryState before = state();

    // A name with a slash and two non-ASCII names, each passed as UTF-8 bytes.
    for (const char *name : {"feature/login", "gr\xC3\xB6\xC3\x9F" "e", "\xE6\x97\xA5\xE6\x9C\xAC/x"}) {
        const CallOutcome created = editor.call("_create_branch", name);
        EXPECT_TRUE(created.result.is_nil());
        EXPECT_EQ(created.output, Records{}) << name;
        // The full reference avoids any tag or remote of the same short name.
        EXPECT_EQ(commit_of(std::string(heads) + name), commit_of("main")) << name;
    }

    EXPECT_EQ(current_name(), "main");
    const RepositoryState after = state();
    // branches is left out of this comparison because it now holds the three new branches.
    EXPECT_EQ(after.head, before.head);
    EXPECT_EQ(after.index, before.index);
    EXPECT_EQ(after.worktree_diff, before.worktree_diff);
    EXPECT_EQ(listing(), expected_listing());
}

struct CreateCase {
    // Used as the test name suffix.
    const char *name;
    // The name given to both git and the plugin.
    const char *branch;
    bool taken; // by git, and so by the plugin
    // Where libgit2 tidies a name that git refuses: the branch it makes.
    const char *tidied = nullptr;

    // Prints only the case name, so failure output stays short.
    friend void PrintTo(const CreateCase &create, std::ostream *out) { *out << create.name; }
};

// Each name is given to the plugin, and to `git branch` in a twin clone with
// the same branches at the same commits: both take it, and their branches are
// alike afterwards, or both refuse it. The plugin reports a refusal at 296
// and changes nothing; an existing branch keeps its commit.
class CreateBranchName : public Branches, public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateBranchName, IsTakenOrRefusedAsGitDoes)
{
    const CreateCase &create = GetParam();
    make_main_dev_topic();
    const fs::path twin = fixture / "twin";
    // The clone has only main as a local branch, so dev and topic are made from origin's copies
    // next. Both repositories then hold the same branches at the same commits.
    git(fixture.path(), {"clone", "-q", "--no-local", work.string(), twin.string()});
    git(twin, {"branch", "-q", "dev", "origin/dev"});
    git(twin, {"branch", "-q", "topic", "origin/topic"});
    const auto branches_in = [this](const fs::path &repository) {
        return git(repository, {"for-each-ref", "--format=%(refname) %(objectname)", heads});
    };
    ASSERT_EQ(branches_in(twin), branches_in(work));
    // "--" makes git take names such as "-x" as branch names, so its refusal comes from its name
    // check. When git accepts the name, the twin now has the new branch at main.
    const bool git_takes_it = git.try_run(twin, {"branch", "--", create.branch}).exit_code == 0;
    EXPECT_EQ(git_takes_it, create.taken) << "git does not do what the table says";

    PluginSession &editor = open();
    const RepositoryState before = state();
    const CallOutcome created = editor.call("_create_branch", create.branch);

    EXPECT_TRUE(created.result.is_nil());
    if (create.taken) {
        EXPECT_EQ(created.output, Records{});
        // Both made the branch at main, so their local branches must now match.
        EXPECT_EQ(commit_of(heads + std::string(create.branch)), commit_of("main"));
        EXPECT_EQ(branches_in(work), branches_in(twin));
    } else if (create.tidied != nullptr) {
        EXPECT_EQ(created.output, Records{});
        EXPECT_EQ(commit_of(heads + std::string(create.tidied)), commit_of("main"));
    } else {
        EXPECT_TRUE(is_one_report(created.output, {"_create_branch", 296, "Could not create branch from HEAD", {}}));
        // A refusal changes nothing in the plugin's repository, and the twin is unchanged too.
        EXPECT_EQ(state(), before);
        EXPECT_EQ(branches_in(work), branches_in(twin));
    }
    // Creating never moves HEAD, whether the name is taken or refused.
    EXPECT_EQ(git_current_branch(), "main");
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Given, CreateBranchName,
    testing::Values(CreateCase{"Plain", "release", true}, CreateCase{"WithSlashes", "fix/ui/button", true},
                    CreateCase{"WithDotsAndDashes", "v1.2-rc_3", true},
                    CreateCase{"NonAscii", "\xC3\xA4rger-\xE6\x97\xA5\xE6\x9C\xAC", true},
                    CreateCase{"AtSign", "@", true}, CreateCase{"ExistingBranch", "dev", false},
                    CreateCase{"CheckedOutBranch", "main", false},
                    CreateCase{"UnderAnExistingBranch", "dev/sub", false},
                    CreateCase{"AboveAnExistingBranch", "main/..", false}, CreateCase{"Empty", "", false},
                    CreateCase{"Blank", "bad name", false}, CreateCase{"DoubleDot", "a..b", false},
                    CreateCase{"LockSuffix", "x.lock", false}, CreateCase{"LeadingDash", "-x", false},
                    CreateCase{"HeadItself", "HEAD", false}, CreateCase{"TrailingSlash", "a/", false},
                    CreateCase{"Tilde", "a~b", false}, CreateCase{"Caret", "a^b", false},
                    CreateCase{"Colon", "a:b", false}, CreateCase{"QuestionMark", "a?b", false},
                    CreateCase{"Star", "a*b", false}, CreateCase{"Bracket", "a[b", false},
                    CreateCase{"Backslash", "a\\b", false}, CreateCase{"AtBrace", "a@{b", false},
                    CreateCase{"LeadingDot", ".hidden", false}, CreateCase{"DotAfterSlash", "a/.b", false},
                    CreateCase{"TrailingDot", "trailing.", false}, CreateCase{"Tab", "tab\there", false},
                    // libgit2 joins the name to "refs/heads/" and folds repeated
                    // slashes, which git refuses.
                    CreateCase{"LeadingSlash", "/a", false, "a"}, CreateCase{"DoubleSlash", "a//b", false, "a/b"}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// topic is ahead of main, so a create that overwrote it would move it to main's commit.
TEST_F(Branches, CreatingAnExistingBranchKeepsItsCommit)
{
    make_main_dev_topic();
    PluginSession &editor = open();
    const std::string topic = commit_of("topic");

    const CallOutcome created = editor.call("_create_branch", "topic");
    EXPECT_TRUE(is_one_report(created.output,
                              {"_create_branch", 296, "Could not create branch from HEAD", already_exists}));
    EXPECT_EQ(commit_of("topic"), topic);
    EXPECT_NE(topic, commit_of("main"));
}

// ---------------------------------------------------------------- removing

TEST_F(Branches, RemovesOnlyTheNamedBranch)
{
    make_main_dev_topic();
    // feature/login starts at main's commit, and a remote-tracking ref shares dev's short name.
    run({"branch", "feature/login"});
    run({"update-ref", "refs/remotes/origin/dev", "dev"});
    write("differs.txt", "an uncommitted change\n");
    PluginSession &editor = open();
    // The state before removal. Only its branches field is replaced with the one after, so every
    // other part must be unchanged.
    RepositoryState expected = state();

    for (const char *name : {"dev", "feature/login"}) {
        const CallOutcome removed = editor.call("_remove_branch", name);
        EXPECT_TRUE(removed.result.is_nil());
        EXPECT_EQ(removed.output, Records{}) << name;
        EXPECT_FALSE(has_branch(name)) << name;
    }

    EXPECT_EQ(git_branches(), (Names{"main", "topic"}));
    // The remote-tracking ref with the short name dev must keep its commit.
    EXPECT_EQ(commit_of("refs/remotes/origin/dev"), commit_of("main")) << "the remote-tracking branch went too";
    const RepositoryState after = state();
    expected.branches = after.branches;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(listing(), (Names{"main", "topic"}));
}

// A name that is no local branch, and libgit2's code for looking it up.
struct NameCase {
    // Used as the test name suffix.
    const char *name;
    const char *branch;
    // The code both removal and checkout report. Valid names that are missing give not_found, and
    // names that cannot be branch names give invalid_name.
    std::int64_t code;

    friend void PrintTo(const NameCase &missing, std::ostream *out) { *out << missing.name; }
};

class NoSuchBranch : public Branches, public testing::WithParamInterface<NameCase> {};

// Neither a remote-tracking branch nor a tag nor a commit is a local branch:
// removing one is reported with its name, checking one out is reported
// without it, and nothing changes.
TEST_P(NoSuchBranch, IsNeitherRemovedNorCheckedOut)
{
    make_main_dev_topic();
    // Each name in the table exists here as another kind of reference, a commit expression, or not
    // at all.
    run({"update-ref", "refs/remotes/origin/main", "main"});
    run({"update-ref", "refs/remotes/origin/topic", "topic"});
    run({"tag", "v1.0", "topic"});
    PluginSession &editor = open();
    const RepositoryState before = state();
    const std::string branch = GetParam().branch;

    const CallOutcome removed = editor.call("_remove_branch", branch);
    EXPECT_TRUE(removed.result.is_nil());
    // The removal report carries the name, while the checkout report does not.
    EXPECT_TRUE(
        is_one_report(removed.output, {"_remove_branch", 306, "Could not find branch " + branch, GetParam().code}));

    const CallOutcome checkout = editor.call("_checkout_branch", branch);
    EXPECT_EQ(checkout.result, Value(false));
    EXPECT_TRUE(is_one_report(checkout.output, {"_checkout_branch", 553, "Could not find branch", GetParam().code}));

    EXPECT_EQ(state(), before);
    // The working tree stays on main.
    EXPECT_EQ(read("differs.txt"), "main\n");
}

INSTANTIATE_TEST_SUITE_P(Given, NoSuchBranch,
                         testing::Values(NameCase{"Unknown", "nope", not_found},
                                         NameCase{"RemoteTrackingBranch", "origin/main", not_found},
                                         NameCase{"FullRemoteTrackingName", "remotes/origin/topic", not_found},
                                         NameCase{"Tag", "v1.0", not_found},
                                         NameCase{"FullReferenceName", "refs/heads/dev", not_found},
                                         NameCase{"Commit", "HEAD~0", invalid_name},
                                         NameCase{"Empty", "", invalid_name}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

TEST_F(Branches, TheCheckedOutBranchIsNotRemoved)
{
    make_main_dev_topic();
    PluginSession &editor = open();
    const RepositoryState before = state();

    // main is the branch HEAD is on, so deleting it is refused and nothing changes.
    const CallOutcome removed = editor.call("_remove_branch", "main");
    EXPECT_TRUE(is_one_report(removed.output, delete_refused("main")));
    EXPECT_EQ(state(), before);
}

// A branch checked out in a linked working tree is as much in use.
TEST_F(Branches, ABranchCheckedOutInALinkedWorkTreeIsNotRemoved)
{
    make_main_dev_topic();
    // The linked working tree lies outside work and checks out topic there, while work stays on
    // main.
    run({"worktree", "add", "-q", (fixture / "linked").string(), "topic"});
    PluginSession &editor = open();
    const RepositoryState before = state();

    const CallOutcome removed = editor.call("_remove_branch", "topic");
    EXPECT_TRUE(is_one_report(removed.output, delete_refused("topic")));
    EXPECT_EQ(state(), before);
}

// ---------------------------------------------------------------- checking out

TEST_F(Branches, CheckoutBringsTreeIndexAndHeadToTheBranch)
{
    make_main_dev_topic();
    PluginSession &editor = open();

    const CallOutcome to_topic = editor.call("_checkout_branch", "topic");
    EXPECT_EQ(to_topic.result, Value(true));
    EXPECT_EQ(to_topic.output, Records{});
    EXPECT_EQ(git_current_branch(), "topic");
    EXPECT_EQ(read("differs.txt"), "topic\n");
    EXPECT_EQ(read("topic.txt"), "topic only\n");
    // An empty status means the index and working tree both match topic.
    EXPECT_EQ(run({"status", "--porcelain", "--untracked-files=all"}), "");
    EXPECT_EQ(current_name(), "topic");

    // HEAD is symbolic: the next commit advances the branch.
    write("next.txt", "next\n");
    git.commit_all(work, "next on topic");
    EXPECT_EQ(commit_of("topic"), commit_of("HEAD"));

    const CallOutcome back = editor.call("_checkout_branch", "main");
    EXPECT_EQ(back.result, Value(true));
    EXPECT_EQ(back.output, Records{});
    EXPECT_EQ(git_current_branch(), "main");
    EXPECT_EQ(read("differs.txt"), "main\n");
    // Files that exist only on topic are removed when main is checked out.
    EXPECT_FALSE(fs::exists(work / "topic.txt"));
    EXPECT_FALSE(fs::exists(work / "next.txt"));
    EXPECT_EQ(run({"status", "--porcelain", "--untracked-files=all"}), "");
}

// A tag that shares the branch's short name does not take its place: the
// branch's own tree is checked out under the branch's HEAD.
TEST_F(Branches, CheckoutTakesTheBranchOverATagOfTheSameName)
{
    make_main_dev_topic();
    // The tag points at main's commit. Had the tag been taken, differs.txt would read "main".
    run({"tag", "topic", "main"});
    PluginSession &editor = open();

    const CallOutcome to_topic = editor.call("_checkout_branch", "topic");

    EXPECT_EQ(to_topic.result, Value(true));
    EXPECT_EQ(to_topic.output, Records{});
    EXPECT_EQ(git_current_branch(), "topic");
    EXPECT_EQ(read("differs.txt"), "topic\n");
    EXPECT_EQ(run({"status", "--porcelain", "--untracked-files=all"}), "");
}

struct ConflictCase {
    const char *name;
    // Whether the change is also added to the index, and not only written in the working tree.
    bool staged;

    friend void PrintTo(const ConflictCase &conflict, std::ostream *out) { *out << conflict.name; }
};

class CheckoutOverAChange : public Branches, public testing::WithParamInterface<ConflictCase> {};

// A change to a file that differs between the branches would be lost: the
// checkout refuses before anything moves.
TEST_P(CheckoutOverAChange, ThatTheBranchWouldOverwriteChangesNothing)
{
    make_main_dev_topic();
    // differs.txt differs between main and topic, so checking out topic would overwrite this
    // change.
    write("differs.txt", "mine, not committed\n");
    if (GetParam().staged) {
        run({"add", "differs.txt"});
    }
    PluginSession &editor = open();
    const RepositoryState before = state();

    const CallOutcome checkout = editor.call("_checkout_branch", "topic");

    EXPECT_EQ(checkout.result, Value(false));
    EXPECT_TRUE(
        is_one_report(checkout.output, {"_checkout_branch", 561, "Could not checkout branch tree", checkout_conflict}));
    // The state covers the index and the diff, so a partial checkout would show up here.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(read("differs.txt"), "mine, not committed\n");
    EXPECT_FALSE(fs::exists(work / "topic.txt"));
    EXPECT_EQ(current_name(), "main");
}

INSTANTIATE_TEST_SUITE_P(Changes, CheckoutOverAChange,
                         testing::Values(ConflictCase{"InTheWorkingTree", false}, ConflictCase{"Staged", true}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

TEST_F(Branches, CheckoutKeepsChangesToFilesBothBranchesHaveAlike)
{
    make_main_dev_topic();
    // common.txt is the same on both branches, and staged.txt and untracked.txt exist on neither.
    write("common.txt", "changed, not committed\n");
    write("staged.txt", "staged, not committed\n");
    run({"add", "staged.txt"});
    write("untracked.txt", "untracked\n");
    PluginSession &editor = open();

    const CallOutcome checkout = editor.call("_checkout_branch", "topic");

    EXPECT_EQ(checkout.result, Value(true));
    EXPECT_EQ(checkout.output, Records{});
    EXPECT_EQ(git_current_branch(), "topic");
    EXPECT_EQ(read("differs.txt"), "topic\n");
    EXPECT_EQ(read("common.txt"), "changed, not committed\n");
    EXPECT_EQ(read("untracked.txt"), "untracked\n");
    // All three changes survive the switch: the unstaged modification, the staged addition and the
    // untracked file.
    EXPECT_EQ(run({"status", "--porcelain", "--untracked-files=all"}),
              " M common.txt\n"
              "A  staged.txt\n"
              "?? untracked.txt\n");
}

TEST_F(Branches, CheckingOutTheCurrentBranchChangesNothing)
{
    make_main_dev_topic();
    // This change would conflict with topic, but on the current branch the checkout must leave it
    // in place.
    write("differs.txt", "changed, not committed\n");
    write("staged.txt", "staged\n");
    run({"add", "staged.txt"});
    PluginSession &editor = open();
    const RepositoryState before = state();

    const CallOutcome checkout = editor.call("_checkout_branch", "main");

    EXPECT_EQ(checkout.result, Value(true));
    EXPECT_EQ(checkout.output, Records{});
    EXPECT_EQ(state(), before);
    EXPECT_EQ(read("differs.txt"), "changed, not committed\n");
}

// ---------------------------------------------------------------- names with a slash

TEST_F(Branches, ABranchNameWithASlashIsListedCheckedOutAndNamedWhole)
{
    make_main_dev_topic();
    // feature/login is one commit past main, adding login.txt.
    run({"checkout", "-q", "-b", "feature/login"});
    write("login.txt", "login\n");
    git.commit_all(work, "login");
    run({"checkout", "-q", "main"});
    PluginSession &editor = open();

    // '/' sorts after letters are compared, so feature/login falls between dev and topic.
    EXPECT_EQ(listing(), (Names{"main", "dev", "feature/login", "topic"}));

    EXPECT_EQ(editor.call("_checkout_branch", "feature/login").result, Value(true));
    EXPECT_EQ(git_current_branch(), "feature/login");
    EXPECT_EQ(read("login.txt"), "login\n");
    EXPECT_EQ(current_name(), "feature/login");
    EXPECT_EQ(listing(), (Names{"feature/login", "dev", "main", "topic"}));

    // Removal is refused while feature/login is checked out and succeeds once main is.
    EXPECT_TRUE(is_one_report(editor.call("_remove_branch", "feature/login").output, delete_refused("feature/login")));
    EXPECT_EQ(editor.call("_checkout_branch", "main").result, Value(true));
    EXPECT_EQ(editor.call("_remove_branch", "feature/login").output, Records{});
    EXPECT_EQ(git_branches(), (Names{"dev", "main", "topic"}));
}

// ---------------------------------------------------------------- without a repository

struct FirstCallCase {
    const char *operation;
    // Passed to the plugin unchanged through call_with.
    std::vector<Value> arguments;
    // What the operation answers when it fails.
    Value failure;
    // The expected report. Its code is filled in by the test.
    Report report;

    friend void PrintTo(const FirstCallCase &first, std::ostream *out) { *out << first.operation; }
};

std::vector<FirstCallCase> first_call_cases()
{
    // An empty array typed to String, the listing's answer on failure.
    kelvo::host::Array no_names;
    no_names.set_typed(KX_VARIANT_TYPE_STRING);
    return {
        {"_get_branch_list", {}, Value(no_names), {"_get_branch_list", 266, "Could not create branch iterator", {}}},
        {"_create_branch", {Value::text("x")}, Value(), {"_create_branch", 290, "Could not get HEAD commit ID", {}}},
        {"_remove_branch", {Value::text("dev")}, Value(), {"_remove_branch", 306, "Could not find branch dev", {}}},
        {"_checkout_branch",
         {Value::text("dev")},
         Value(false),
         {"_checkout_branch", 553, "Could not find branch", {}}},
        {"_get_current_branch_name",
         {},
         Value::text(""),
         {"_get_current_branch_name", 345, "Could not find repository HEAD", {}}},
    };
}

class WithoutRepository : public Branches, public testing::WithParamInterface<FirstCallCase> {};

// After an _initialize that started libgit2 but opened nothing, the first
// libgit2 call of each operation is refused and reported.
TEST_P(WithoutRepository, TheFirstCallIsReportedWithTheFailureAnswer)
{
    // A plain file as the project path makes _initialize answer false.
    const fs::path not_a_folder = fixture / "a-file";
    write_file(not_a_folder, "not a folder\n");
    ASSERT_EQ(initialize(not_a_folder).result, Value(false));

    const FirstCallCase &first = GetParam();
    const CallOutcome outcome = session().call_with(first.operation, first.arguments);

    EXPECT_EQ(outcome.result, first.failure);
    Report expected = first.report;
    // Every case expects generic_error, which the table leaves unset.
    expected.code = generic_error;
    EXPECT_TRUE(is_one_report(outcome.output, expected));
}

INSTANTIATE_TEST_SUITE_P(Operations, WithoutRepository, testing::ValuesIn(first_call_cases()),
                         [](const auto &case_info) { return std::string(case_info.param.operation); });

// ---------------------------------------------------------------- against git on a generated repository

// A fixed sequence of random steps (create, remove, check out, commit) over a
// pool of names with slashes, shared prefixes and non-ASCII letters. After
// each step the plugin's listing and current name must be git's, and what the
// plugin did must be what git would do: a branch made at HEAD, a branch gone,
// HEAD and the working tree on the branch, or a report and no change.
TEST_F(Branches, FollowsGitThroughARandomSequenceOfSteps)
{
    // Names with shared prefixes ("feature/", "feature-x", "feature.y"), a name under another's
    // path ("fix/a/b" beside "fix/a-c"), non-ASCII names, and two names that differ only in case.
    Names pool = {"dev",
                        "topic",
                        "feature/login",
                        "feature/search",
                        "feature-x",
                        "feature.y",
                        "fix/a/b",
                        "fix/a-c",
                        "release-1.0",
                        "gr\xC3\xB6\xC3\x9F" "e",
                        "\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E",
                        "Z",
                        "z"};
    // pop_back drops "z", the last entry.
    if (PluginSession::windows_host()) {
        // Windows file systems fold case, so the loose references Z and z
        // are one file there, as they are for Git on Windows.
        pool.pop_back();
    }
    git.init(work);
    write("file.txt", "0\n");
    git.commit_all(work, "first");
    PluginSession &editor = open();

    // A fixed seed, so every run takes the same steps.
    std::mt19937 random(20240611U);
    // Uniform over 0 to count - 1, so count must be positive.
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int step = 0; step < 60; ++step) {
        const std::string name = pool[pick(pool.size())];
        // The current branch, whether the name exists and the state are read before the step, so
        // each expectation describes the repository the call saw.
        const std::optional<std::string> current = git_current_branch();
        const bool exists = has_branch(name);
        const RepositoryState before = state();
        SCOPED_TRACE("step " + std::to_string(step) + " on " + name);

        // 0 creates, 1 removes, 2 checks out, and 3 falls to default and commits.
        switch (pick(4)) {
        case 0: {
            // A name is refused while it is taken, or while another branch is
            // a folder or a file on its path ("fix/a" against "fix/a/b").
            const Names branches = git_branches();
            // Example: "fix/a-c" does not clash with "fix/a/b", because neither is the other
            // followed by "/". A name "fix/a" would clash with "fix/a/b".
            const bool clash = std::any_of(branches.begin(), branches.end(), [&name](const std::string &other) {
                return other == name || name.starts_with(other + "/") || other.starts_with(name + "/");
            });
            const CallOutcome created = editor.call("_create_branch", name);
            if (clash) {
                EXPECT_TRUE(
                    is_one_report(created.output, {"_create_branch", 296, "Could not create branch from HEAD", {}}));
                EXPECT_EQ(state(), before);
            } else {
                EXPECT_EQ(created.output, Records{});
                // HEAD is on a branch here, so the new branch must take that branch's commit.
                EXPECT_EQ(commit_of(heads + name), commit_of("HEAD"));
            }
            break;
        }
        case 1: {
            const CallOutcome removed = editor.call("_remove_branch", name);
            if (!exists) {
                EXPECT_TRUE(is_one_report(removed.output, {"_remove_branch", 306, "Could not find branch " + name,
                                                           not_found}));
                EXPECT_EQ(state(), before);
            } else if (name == current) {
                EXPECT_TRUE(is_one_report(removed.output, delete_refused(name)));
                EXPECT_EQ(state(), before);
            } else {
                EXPECT_EQ(removed.output, Records{});
                EXPECT_FALSE(has_branch(name));
            }
            break;
        }
        case 2: {
            const CallOutcome checkout = editor.call("_checkout_branch", name);
            // The answer is true exactly when the branch existed before the step.
            EXPECT_EQ(checkout.result, Value(exists));
            if (exists) {
                EXPECT_EQ(checkout.output, Records{});
                EXPECT_EQ(git_current_branch(), name);
                EXPECT_EQ(commit_of("HEAD"), commit_of(heads + name));
                // Every change is committed before any checkout, so the tree must be clean
                // afterwards.
                EXPECT_EQ(run({"status", "--porcelain", "--untracked-files=all"}), "");
            } else {
                EXPECT_TRUE(
                    is_one_report(checkout.output, {"_checkout_branch", 553, "Could not find branch", not_found}));
                EXPECT_EQ(state(), before);
            }
            break;
        }
        default:
            // The branches' trees drift apart, so that check-outs move files.
            write("file.txt", std::to_string(step) + "\n");
            write("step-" + std::to_string(step) + ".txt", "step\n");
            git.commit_all(work, "step " + std::to_string(step));
            break;
        }

        EXPECT_EQ(listing(), expected_listing());
        // value_or("") matches the empty name the plugin gives without a current branch.
        EXPECT_EQ(current_name(), git_current_branch().value_or(""));
    }
}

} // namespace
