// _get_previous_commits through the host: the history that leads to HEAD,
// newest commit time first, each commit shown with its author.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "record_list.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::OpenedRepository;
using kelvo::test::TempDir;
using kelvo::test::write_file;

// ---------------------------------------------------------------- commit records

// One commit as the editor got it, in create_commit's argument order.
struct CommitRecord {
    std::string message;
    std::string author;
    std::string id;
    // time is the author's time in seconds; offset is the author's zone in minutes, so "-0530"
    // arrives as -330.
    std::int64_t time = 0;
    std::int64_t offset = 0;

    // Member-by-member comparison in declaration order, so two records are equal only when all
    // five fields match; EXPECT_EQ on Records relies on it.
    friend auto operator<=>(const CommitRecord &, const CommitRecord &) = default;
    // Gives gtest a readable form of a record in failure messages, with the message quoted so that
    // line breaks show.
    friend void PrintTo(const CommitRecord &commit, std::ostream *out)
    {
        *out << "{id " << commit.id << ", author " << commit.author << ", time " << commit.time << ", offset "
             << commit.offset << ", message " << testing::PrintToString(commit.message) << '}';
    }
};
using Records = std::vector<CommitRecord>;

// The answer must be an array typed to Dictionary of commit records;
// anything else fails the test that asked.
Records commits_of(const Value &answer)
{
    Records commits;
    for (const kelvo::host::Dictionary *record : kelvo::test::record_dictionaries(answer, 5, "the history")) {
        const kelvo::host::Dictionary &commit = *record;
        // The fields are read by key and stored in the struct's member order: message, author, id,
        // time, offset.
        commits.push_back({commit.at("message").as<kelvo::host::String>().utf8(),
                           commit.at("author").as<kelvo::host::String>().utf8(),
                           commit.at("id").as<kelvo::host::String>().utf8(), commit.at("time").as<std::int64_t>(),
                           commit.at("offset").as<std::int64_t>()});
    }
    return commits;
}

std::vector<std::string> ids_of(const Records &commits)
{
    std::vector<std::string> ids;
    for (const CommitRecord &commit : commits) {
        ids.push_back(commit.id);
    }
    return ids;
}

std::vector<std::string> messages_of(const Records &commits)
{
    std::vector<std::string> messages;
    for (const CommitRecord &commit : commits) {
        messages.push_back(commit.message);
    }
    return messages;
}

// Example: "a\n\nb" gives {"a", "", "b"}, and "a\nb\n" gives {"a", "b"}, because the loop ends
// once the text is empty, so a trailing separator adds no empty part; empty text gives an empty
// vector.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        // When no separator is left, the substring above took the rest, and the whole remainder is
        // dropped so the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parts;
}

// ---------------------------------------------------------------- fixtures

constexpr std::int64_t base_time = 1700000000;

// A repository in a fresh temporary folder whose commits carry the dates,
// authors and messages that a test gives them.
class Repository {
public:
    // Each Repository initialises its own repository inside its own temporary folder.
    Repository() { git.init(work); }

    struct Commit {
        std::string message;
        std::int64_t commit_time;
        std::string commit_zone;
        // Empty: the same as the commit's.
        std::string author_date;
        // Empty: the runner's identity.
        std::string author;
    };

    // The runner's identity, the commit's date for the author too, in UTC.
    static Commit plain(std::string message, std::int64_t commit_time)
    {
        // Empty author date and author fall back, as the Commit fields describe, to the commit's
        // date and the runner's identity.
        return {std::move(message), commit_time, "+0000", "", ""};
    }

    // Commits whatever the working tree holds (a new file of its own, so
    // that commits on different branches merge cleanly) with exactly the
    // message given.
    void commit(const Commit &commit)
    {
        // A new file each time guarantees there is something to commit; files_ counts across all
        // branches, so no two branches ever touch the same file and merges cannot conflict.
        write_file(work / ("file-" + std::to_string(++files_) + ".txt"), commit.message);
        // The message file lies in folder, outside the working tree in work, so "add -A" never
        // stages it into a commit.
        write_file(folder / "message.txt", commit.message);
        // The date string is seconds and zone, for example "1700000060 +0000" for base_time + 60
        // in UTC.
        git.set_date(std::to_string(commit.commit_time) + " " + commit.commit_zone);
        // --cleanup=verbatim keeps the message byte for byte, blank lines and trailing newline
        // included, so tests can compare messages exactly.
        std::vector<std::string> arguments = {"commit", "-q", "--cleanup=verbatim", "-F",
                                              (folder / "message.txt").string()};
        if (!commit.author_date.empty()) {
            arguments.push_back("--date=" + commit.author_date);
        }
        if (!commit.author.empty()) {
            arguments.push_back("--author=" + commit.author);
        }
        // Staging everything before the commit also picks up a merge that was left uncommitted
        // with --no-commit, so the commit below completes that merge.
        run({"add", "-A"});
        run(arguments);
    }

    // Commits numbered 1 to count, one minute apart, "commit <i>\n" each.
    void linear_history(int count)
    {
        for (int i = 1; i <= count; ++i) {
            // Example: i = 3 commits "commit 3\n" at base_time + 180.
            commit(plain("commit " + std::to_string(i) + "\n", base_time + 60 * i));
        }
    }

    std::string run(const std::vector<std::string> &arguments) const { return git(work, arguments); }

    // The ids that `git rev-list` lists from HEAD, at most `count`.
    [[nodiscard]] std::vector<std::string> newest_ids(int count) const
    {
        // rev-list lists newest first; split drops the final newline, so the vector holds exactly
        // the ids listed.
        return split(run({"rev-list", "--max-count=" + std::to_string(count), "HEAD"}), '\n');
    }

    // Public so tests can run git commands and write files in the repository directly.
    GitRunner git;
    TempDir folder{"kelvo-history"};
    // Declared after folder, which members are initialised in declaration order, so folder exists
    // when work is built from it.
    fs::path work = folder / "repository";

private:
    int files_ = 0;
};

// The plugin with the repository opened, as the editor has it.
class OpenedPlugin : public OpenedRepository {
public:
    // The editor's project folder is the repository itself.
    explicit OpenedPlugin(const Repository &repository)
        : OpenedRepository(repository.git, repository.work, {.editor = {.project_dir = repository.work}})
    {
        // The constructor cannot use ASSERT, so a failed initialisation is recorded and the test
        // goes on.
        EXPECT_EQ(initialized().result, Value(true));
    }

    // n goes to the editor as its 64-bit integer.
    CallOutcome history(std::int64_t n) { return session().call("_get_previous_commits", n); }
};

// ---------------------------------------------------------------- how many

struct CountCase {
    const char *name;
    // commits is how many commits linear_history makes, n what is sent to the plugin, and expected
    // how many of the newest ids must come back.
    int commits;
    std::int64_t n;
    int expected;

    friend void PrintTo(const CountCase &test, std::ostream *out) { *out << test.name; }
};

class HistoryCount : public testing::TestWithParam<CountCase> {};

// At most n + 1 records, the newest; the plugin reads n from the low 32 bits
// of the editor's integer.
TEST_P(HistoryCount, NewestCommitsUpToOneMoreThanN)
{
    const CountCase &test = GetParam();
    Repository repository;
    repository.linear_history(test.commits);

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(test.n);
    // The expected ids come from git itself, in its newest-first order, so both the count and the
    // order are checked.
    EXPECT_EQ(ids_of(commits_of(outcome.result)), repository.newest_ids(test.expected));
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// n is read as the signed low 32 bits: 2^32 becomes 0 and gives one record, 2^32 - 1 becomes -1
// and gives none, and -2^32 + 2 becomes 2 and gives three; any negative value gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryCount,
    testing::Values(CountCase{"ZeroGivesTheHeadCommit", 10, 0, 1}, CountCase{"TwoOfTenGivesThree", 10, 2, 3},
                    CountCase{"TwentyOfFiveGivesAllFive", 5, 20, 5}, CountCase{"FourOfFiveGivesAllFive", 5, 4, 5},
                    CountCase{"ThreeOfFiveGivesFour", 5, 3, 4}, CountCase{"MinusOneGivesNone", 5, -1, 0},
                    CountCase{"LowestIntegerGivesNone", 5, INT32_MIN, 0},
                    CountCase{"HighestIntegerGivesAll", 5, INT32_MAX, 5},
                    CountCase{"TwoToThe32IsZero", 5, std::int64_t{1} << 32, 1},
                    CountCase{"TwoToThe32MinusOneIsMinusOne", 5, (std::int64_t{1} << 32) - 1, 0},
                    CountCase{"TwoAboveMinusTwoToThe32IsTwo", 5, -(std::int64_t{1} << 32) + 2, 3}),
    [](const testing::TestParamInfo<CountCase> &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- no history

TEST(History, UnbornHeadGivesNothingSilently)
{
    // No commit at all, so HEAD names a branch that does not exist yet.
    Repository repository;

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(10);
    EXPECT_EQ(commits_of(outcome.result), Records{});
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

TEST(History, HeadOnABranchWhoseCommitIsMissingGivesNothingSilently)
{
    Repository repository;
    repository.linear_history(2);
    // HEAD is pointed at a new branch, whose ref file is then written by hand with an id that has
    // no object in the store.
    repository.run({"symbolic-ref", "HEAD", "refs/heads/lost"});
    write_file(repository.work / ".git" / "refs" / "heads" / "lost", "0123456789abcdef0123456789abcdef01234567\n");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(10);
    EXPECT_EQ(commits_of(outcome.result), Records{});
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// A HEAD commit whose loose object cannot be read is a damaged store, not a
// repository without history: one error from the history's own check of HEAD,
// and no records.
struct DamagedHeadCase {
    const char *name;
    // What the loose object of the HEAD commit becomes.
    std::string content;
    friend void PrintTo(const DamagedHeadCase &test, std::ostream *out) { *out << test.name; }
};

class HistoryOverADamagedHead : public testing::TestWithParam<DamagedHeadCase> {};

TEST_P(HistoryOverADamagedHead, IsReportedOnceAndListsNothing)
{
    Repository repository;
    repository.linear_history(2);
    // The loose object of a commit lies in a folder named after the first two hex digits of its
    // id, in a file named after the rest.
    const std::string head = repository.newest_ids(1).at(0);
    const fs::path object = repository.work / ".git" / "objects" / head.substr(0, 2) / head.substr(2);
    // git writes loose objects read-only, so owner write permission is added before the object is
    // overwritten.
    fs::permissions(object, fs::perms::owner_write, fs::perm_options::add);
    write_file(object, GetParam().content);

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(10);
    EXPECT_EQ(commits_of(outcome.result), Records{});
    // The records are printed on failure to show what was reported instead.
    ASSERT_EQ(outcome.output.size(), 1U) << testing::PrintToString(outcome.output);
    EXPECT_EQ(outcome.output[0].type, OutputType::error);
    const std::string &text = outcome.output[0].text;
    // Only the start and the end are checked, because the error number and the library's message
    // between them are not fixed by this test.
    EXPECT_TRUE(text.starts_with("GitPlugin: Could not push HEAD to revwalk. Error -")) << text;
    EXPECT_TRUE(text.ends_with(" in kelvo-git-plugin/src/git_plugin:_get_previous_commits#L378")) << text;
}

// Two kinds of damage: bytes that are no zlib stream, and an empty object file.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryOverADamagedHead,
                         testing::Values(DamagedHeadCase{"NotCompressed", "this is no zlib stream\n"},
                                         DamagedHeadCase{"Empty", ""}),
                         [](const testing::TestParamInfo<DamagedHeadCase> &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- order and values

// Both lines of a merge, by commit time: neither first-parent only nor one
// line after the other.
TEST(History, MergedLinesInterleavedByCommitTime)
{
    Repository repository;
    repository.commit(Repository::plain("base\n", base_time));
    repository.run({"checkout", "-q", "-b", "side"});
    repository.commit(Repository::plain("side 1\n", base_time + 20));
    repository.commit(Repository::plain("side 2\n", base_time + 40));
    repository.run({"checkout", "-q", "main"});
    repository.commit(Repository::plain("main 1\n", base_time + 10));
    repository.commit(Repository::plain("main 2\n", base_time + 30));
    repository.commit(Repository::plain("main 3\n", base_time + 50));
    // --no-commit leaves the merge staged, so the next commit() records it with its own time and
    // message.
    repository.run({"merge", "-q", "--no-ff", "--no-commit", "side"});
    repository.commit(Repository::plain("merge\n", base_time + 60));

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(100);
    // Commit times are base +0, main 1 +10, side 1 +20, main 2 +30, side 2 +40, main 3 +50, merge
    // +60, so newest first alternates between the two lines.
    EXPECT_EQ(messages_of(commits_of(outcome.result)),
              (std::vector<std::string>{"merge\n", "main 3\n", "side 2\n", "main 2\n", "side 1\n", "main 1\n",
                                        "base\n"}));
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// Rebased and amended commits carry an author date apart from their commit
// date: the order is the commits', the time and offset shown the authors'.
TEST(History, OrderByCommitTimeShowsTheAuthorsTimeAndOffset)
{
    Repository repository;
    repository.commit(Repository::plain("base\n", base_time));
    repository.run({"checkout", "-q", "-b", "side"});
    // Committed at +100 but with an author date of +9000; the main-line commit below is the
    // reverse, committed at +200 with an author date of -9000, so sorting by author time would
    // swap the two.
    repository.commit({.message = "written last, committed early\n",
                       .commit_time = base_time + 100,
                       .commit_zone = "-0800",
                       .author_date = std::to_string(base_time + 9000) + " +0200",
                       .author = ""});
    repository.run({"checkout", "-q", "main"});
    repository.commit({.message = "written first, committed late\n",
                       .commit_time = base_time + 200,
                       .commit_zone = "+0900",
                       .author_date = std::to_string(base_time - 9000) + " -0530",
                       .author = ""});
    repository.run({"merge", "-q", "--no-ff", "--no-commit", "side"});
    repository.commit(Repository::plain("merge\n", base_time + 300));

    OpenedPlugin plugin(repository);
    const Records commits = commits_of(plugin.history(100).result);
    ASSERT_EQ(commits.size(), 4U);
    EXPECT_EQ(commits[1].message, "written first, committed late\n");
    EXPECT_EQ(commits[1].time, base_time - 9000);
    // "-0530" is -(5 * 60 + 30) = -330 minutes; "+0200" below is 120.
    EXPECT_EQ(commits[1].offset, -330);
    EXPECT_EQ(commits[2].message, "written last, committed early\n");
    EXPECT_EQ(commits[2].time, base_time + 9000);
    EXPECT_EQ(commits[2].offset, 120);
}

TEST(History, NonAsciiAuthorAndMessagesWhole)
{
    Repository repository;
    // Non-ASCII UTF-8 bytes in both the name and the address; they must reach the editor
    // unchanged.
    const std::string author = "J\xC3\xB6rg \xC3\x85str\xC3\xB6m \xE6\x97\xA5\xE6\x9C\xAC <j\xC3\xB6rg@b\xC3\xBC"
                               "cher.example.invalid>";
    // Blank lines, indentation and a trailer line; verbatim cleanup keeps them, and the record
    // must hold the whole message, not just the subject.
    const std::string paragraphs = "Subject: \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAE\n"
                                   "\n"
                                   "First paragraph,\n"
                                   "two lines.\n"
                                   "\n"
                                   "    Indented second paragraph.\n"
                                   "\n"
                                   "Signed-off-by: Kelvo Test <kelvo-test@example.invalid>\n";
    repository.commit(Repository::plain("first\n", base_time));
    repository.commit({.message = paragraphs,
                       .commit_time = base_time + 60,
                       .commit_zone = "+0000",
                       .author_date = "",
                       .author = author});
    // No final newline, to check that none is added on the way to the editor.
    repository.commit(Repository::plain("no newline at the end", base_time + 120));

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(10);
    const Records commits = commits_of(outcome.result);
    ASSERT_EQ(commits.size(), 3U);
    EXPECT_EQ(commits[0].message, "no newline at the end");
    EXPECT_EQ(commits[1].message, paragraphs);
    EXPECT_EQ(commits[1].author, author);
    // The first commit gave no author, so it carries the runner's identity.
    EXPECT_EQ(commits[2].author, "Kelvo Test <kelvo-test@example.invalid>");
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// ---------------------------------------------------------------- a damaged store

// A commit that the walk passes (it reads only parents and commit time) but
// that cannot be read whole: its tree line names no id. The newer commits
// stay in the answer.
TEST(History, UnreadableCommitEndsTheListWithOneError)
{
    Repository repository;
    repository.linear_history(2);
    const std::string parent = repository.newest_ids(1).at(0);
    // The first line of rev-parse is HEAD's tree id, which gives the top commit a valid tree.
    const std::string tree = split(repository.run({"rev-parse", "HEAD^{tree}"}), '\n').at(0);
    // hash-object --literally writes the text as a commit object without git's format checks, so a
    // malformed tree line can be stored; it returns the new object's id.
    const auto raw_commit = [&](const std::string &tree_line, const std::string &parent_id, std::int64_t time,
                                const std::string &message) {
        const std::string when = std::to_string(time) + " +0000";
        write_file(repository.folder / "object.txt",
                   "tree " + tree_line + "\nparent " + parent_id + "\nauthor A <a@example.invalid> " + when +
                       "\ncommitter A <a@example.invalid> " + when + "\n\n" + message);
        return split(repository.run({"hash-object", "-t", "commit", "--literally", "-w",
                                     (repository.folder / "object.txt").string()}),
                     '\n')
            .at(0);
    };
    // Forty 'z' characters are not hex, so the tree line names no id, while the parent and the
    // times stay readable.
    const std::string broken = raw_commit(std::string(40, 'z'), parent, base_time + 1000, "broken\n");
    // Times of +1000 and +2000 are newer than the two commits at +60 and +120, so top comes first
    // and broken second in time order.
    const std::string top = raw_commit(tree, broken, base_time + 2000, "top\n");
    // The branch ref is rewritten directly, so HEAD's branch now points at top.
    write_file(repository.work / ".git" / "refs" / "heads" / "main", top + "\n");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(10);
    // The records before the unreadable commit are kept; the list stops there, and the older
    // commits are missing.
    EXPECT_EQ(ids_of(commits_of(outcome.result)), std::vector<std::string>{top});
    ASSERT_EQ(outcome.output.size(), 1U) << testing::PrintToString(outcome.output);
    EXPECT_EQ(outcome.output[0].type, OutputType::error);
    const std::string &text = outcome.output[0].text;
    EXPECT_TRUE(text.starts_with("GitPlugin: Failed to lookup the commit. Error -1: ")) << text;
    EXPECT_TRUE(text.ends_with(" in kelvo-git-plugin/src/git_plugin:_get_previous_commits#L385")) << text;
}

// ---------------------------------------------------------------- against git

// A history of branches and merges with fixed, rising commit times (each
// commit later than its parents, no two alike, so that no order is left to
// chance), author dates and zones of their own, several authors and
// multi-line messages.
class HistoryGenerator {
public:
    // The seed fixes every choice, so each parameter always builds the same history.
    HistoryGenerator(Repository &repository, unsigned seed) : repository_(repository), random_(seed) {}

    void build(int commits)
    {
        std::vector<std::string> branches = {"main"};
        std::string current = "main";
        for (int i = 0; i < commits; ++i) {
            // The first step is always a plain commit, so main has a commit before any branch
            // starts; after that each step picks one of six actions.
            const int action = i == 0 ? 0 : pick(6);
            // A new branch starts from the current one, at most four branches in all; actions 0 to
            // 2, and refused 4 or 5, just commit on the current branch.
            if (action == 4 && branches.size() < 4) {
                current = "line-" + std::to_string(i);
                repository_.run({"checkout", "-q", "-b", current});
                branches.push_back(current);
            } else if (action == 5 && branches.size() > 1) {
                // A branch is picked at random, possibly the current one, in which case no merge
                // starts and the step commits plainly.
                const std::string &other = branches[static_cast<std::size_t>(pick(static_cast<int>(branches.size())))];
                if (other != current) {
                    repository_.run({"merge", "-q", "--no-ff", "--no-commit", other});
                }
            } else if (action == 3) {
                current = branches[static_cast<std::size_t>(pick(static_cast<int>(branches.size())))];
                repository_.run({"checkout", "-q", current});
            }
            // Every step ends in exactly one commit, which completes a merge if one was started
            // above.
            repository_.commit(next_commit(i));
        }
        // Back on main, each other branch is merged in, so every commit is reachable from HEAD.
        if (current != "main") {
            repository_.run({"checkout", "-q", "main"});
        }
        for (const std::string &branch : branches) {
            if (branch != "main") {
                repository_.run({"merge", "-q", "--no-ff", "--no-commit", branch});
                repository_.commit(next_commit(commits));
            }
        }
    }

private:
    // Uniform in [0, count - 1]; count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <std::size_t N>
    const char *any_of(const std::array<const char *, N> &choices)
    {
        return choices[static_cast<std::size_t>(pick(static_cast<int>(N)))];
    }

    Repository::Commit next_commit(int i)
    {
        static constexpr std::array<const char *, 7> zones = {"+0000", "+0200", "-0530", "+0545",
                                                              "-1200", "+1400", "+0100"};
        static constexpr std::array<const char *, 4> authors = {
            "", "Ana Lima <ana@example.invalid>", "Bj\xC3\xB6rn \xC3\x98stergaard <bjorn@example.invalid>",
            "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E <yamada@example.invalid>"};
        static constexpr std::array<const char *, 4> bodies = {
            "", "\nOne more line.\n", "\nA paragraph\nof two lines.\n\nAnd another one.\n",
            "\n- a list item\n- \xC3\xBCmlaut item\n"};
        // Commit time rises by 1 to 3600 seconds per commit, so each commit is later than every
        // commit made before it, its parents included, and no two are alike.
        time_ += 1 + pick(3600);
        // The author time falls anywhere from time_ - 49999 to time_ + 50000, before or after the
        // commit time, so author order differs from commit order.
        const std::int64_t author_time = time_ - pick(100000) + 50000;
        // An empty body gives a one-line message, and an empty author the runner's identity.
        return {.message = "Change " + std::to_string(i) + "\n" + any_of(bodies),
                .commit_time = time_,
                .commit_zone = any_of(zones),
                .author_date = std::to_string(author_time) + " " + any_of(zones),
                .author = any_of(authors)};
    }

    Repository &repository_;
    std::mt19937 random_;
    std::int64_t time_ = base_time;
};

// "+0530" as minutes.
std::int64_t zone_minutes(std::string_view zone)
{
    // Expects "+HHMM" or "-HHMM": "+0530" gives 5 * 60 + 30 = 330, "-1200" gives -720.
    const std::int64_t hours = std::stoll(std::string(zone.substr(1, 2)));
    const std::int64_t magnitude = hours * 60 + std::stoll(std::string(zone.substr(3, 2)));
    return zone[0] == '-' ? -magnitude : magnitude;
}

// git's own listing from HEAD, newest commit time first, as the records the
// editor must get.
Records git_log_records(const Repository &repository)
{
    // Per commit: id, "name <email>", the raw author date as seconds and zone, and the raw
    // message, separated by 0x1f and ended by 0x1e.
    const std::string log =
        repository.run({"log", "--date=raw", "--format=%H%x1f%an <%ae>%x1f%ad%x1f%B%x1e", "HEAD"});
    Records records;
    for (std::string entry : split(log, '\x1e')) {
        // git puts a line break after each entry's 0x1e, so every entry after the first starts
        // with one and the part after the last 0x1e is just a line break, which is left empty and
        // skipped.
        if (entry.starts_with('\n')) {
            entry.erase(0, 1); // the line break after the previous entry
        }
        if (entry.empty()) {
            continue;
        }
        const std::vector<std::string> fields = split(entry, '\x1f');
        // A malformed entry is reported as a failure and skipped, so the comparison below still
        // runs.
        EXPECT_EQ(fields.size(), 4U) << entry;
        if (fields.size() != 4) {
            continue;
        }
        const std::vector<std::string> date = split(fields[2], ' ');
        // The message is kept exactly as git gives it, and the raw date is split into seconds and
        // zone minutes.
        records.push_back({fields[3], fields[1], fields[0], std::stoll(date.at(0)), zone_minutes(date.at(1))});
    }
    return records;
}

class HistoryAgainstGit : public testing::TestWithParam<unsigned> {};

TEST_P(HistoryAgainstGit, SameIdsAuthorsTimesOffsetsMessagesAndOrder)
{
    Repository repository;
    // Forty generated commits, followed by the merges back into main.
    HistoryGenerator(repository, GetParam()).build(40);
    const Records expected = git_log_records(repository);
    // More than 40 records means at least one merge commit came on top of the generated ones.
    ASSERT_GT(expected.size(), 40U);

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.history(1000);
    // Whole records are compared, so ids, authors, author times, offsets, messages and order must
    // all match git's.
    EXPECT_EQ(commits_of(outcome.result), expected);
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// Seeds 1 to 6; the end of the range is excluded.
INSTANTIATE_TEST_SUITE_P(Seeds, HistoryAgainstGit, testing::Range(1U, 7U));

} // namespace
