// _get_line_diff through the host: where an editor text differs from the
// version of its file that is staged in the index, as hunk positions only.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "record_list.h"
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <regex>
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
using kelvo::test::TempDir;
using kelvo::test::write_file;

// ---------------------------------------------------------------- hunk records

// One hunk as the editor got it, in create_diff_hunk's argument order.
struct Hunk {
    std::int64_t old_start = -1;
    std::int64_t new_start = -1;
    std::int64_t old_lines = -1;
    std::int64_t new_lines = -1;

    friend auto operator<=>(const Hunk &, const Hunk &) = default;
    friend void PrintTo(const Hunk &hunk, std::ostream *out)
    {
        *out << '(' << hunk.old_start << ", " << hunk.new_start << ", " << hunk.old_lines << ", " << hunk.new_lines
             << ')';
    }
};
using Hunks = std::vector<Hunk>;

// The answer must be an array typed to Dictionary of hunk records that carry
// no lines; anything else fails the test that asked.
Hunks hunks_of(const Value &answer)
{
    Hunks hunks;
    // A hunk record of the editor has its four numbers and a list of lines.
    for (const kelvo::host::Dictionary *record : kelvo::test::record_dictionaries(answer, 5, "the line diff")) {
        const kelvo::host::Dictionary &hunk = *record;
        EXPECT_TRUE(hunk.at("lines").as<kelvo::host::Array>().empty()) << "hunk " << hunks.size() << " carries lines";
        hunks.push_back({hunk.at("old_start").as<std::int64_t>(), hunk.at("new_start").as<std::int64_t>(),
                         hunk.at("old_lines").as<std::int64_t>(), hunk.at("new_lines").as<std::int64_t>()});
    }
    return hunks;
}

// The one error of a failed libgit2 call: the call site's message and line
// around libgit2's own text, which is not ours to fix.
void expect_reported(const std::vector<OutputRecord> &output, const std::string &message, int code, int line)
{
    ASSERT_EQ(output.size(), 1U) << testing::PrintToString(output);
    EXPECT_EQ(output[0].type, OutputType::error);
    EXPECT_FALSE(output[0].location.has_value());
    const std::string &text = output[0].text;
    const std::string head = "GitPlugin: " + message + ". Error " + std::to_string(code) + ": ";
    const std::string tail = " in kelvo-git-plugin/src/git_plugin:_get_line_diff#L" + std::to_string(line);
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;
    EXPECT_GT(text.size(), head.size() + tail.size()) << "libgit2's text is missing: " << text;
}

// ---------------------------------------------------------------- fixtures

std::string numbered_lines(int count)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    return text;
}

// numbered_lines(10) with some lines replaced (by number, from 1) or dropped
// (an empty replacement), and lines inserted after others.
std::string ten_lines_with(const std::vector<std::pair<int, std::string>> &replaced,
                           const std::vector<std::pair<int, std::string>> &inserted_after = {})
{
    std::string text;
    for (int line = 0; line <= 10; ++line) {
        if (line > 0) {
            const auto found = std::find_if(replaced.begin(), replaced.end(),
                                            [line](const auto &replacement) { return replacement.first == line; });
            text += found != replaced.end() ? found->second : "line " + std::to_string(line) + "\n";
        }
        for (const auto &[after, inserted] : inserted_after) {
            if (after == line) {
                text += inserted;
            }
        }
    }
    return text;
}

// A repository in a fresh temporary folder, built by the git command line.
class Repository {
public:
    Repository() { git.init(work); }

    void write(const std::string &path, const std::string &text) const { write_file(work / path, text); }
    std::string run(const std::vector<std::string> &arguments) const { return git(work, arguments); }
    void commit(const std::string &message) const { git.commit_all(work, message); }

    // HEAD holds `committed`, the index `staged`, the working tree
    // `on_disk`: three different versions of one file.
    void three_versions(const std::string &path, const std::string &committed, const std::string &staged,
                        const std::string &on_disk) const
    {
        write(path, committed);
        commit("committed version");
        write(path, staged);
        run({"add", "--", path});
        write(path, on_disk);
    }

    // The blob that the index holds for the path, as a loose object file.
    [[nodiscard]] fs::path loose_object_of_staged(const std::string &path) const
    {
        std::string id = run({"rev-parse", ":" + path});
        id.pop_back(); // the newline
        return work / ".git" / "objects" / id.substr(0, 2) / id.substr(2);
    }

    GitRunner git;
    TempDir folder{"kelvo-line-diff"};
    fs::path work = folder / "repository";
};

// The plugin with the repository opened, as the editor has it.
class OpenedPlugin : public OpenedRepository {
public:
    explicit OpenedPlugin(const Repository &repository)
        : OpenedRepository(repository.git, repository.work, {.editor = {.project_dir = repository.work}})
    {
        EXPECT_EQ(initialized().result, Value(true));
    }

    // The editor's order: the file's path, then the text.
    CallOutcome line_diff(const std::string &path, const std::string &text)
    {
        return session().call("_get_line_diff", path, text);
    }
};

// ---------------------------------------------------------------- the hunks

struct LineDiffCase {
    const char *name;
    std::string staged;
    std::string text;
    Hunks expected;

    friend void PrintTo(const LineDiffCase &test, std::ostream *out) { *out << test.name; }
};

std::vector<LineDiffCase> line_diff_cases()
{
    const std::string ten = numbered_lines(10);
    // Three-byte letters: a length counted in characters instead of bytes
    // would cut the text short by far more than its last line.
    const std::string wide_first_line = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA1\x8C "
                                        "\xC3\xBC\xC3\xB6\xC3\xA4\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n";
    const std::string wide_ten = ten_lines_with({{1, wide_first_line}});
    return {
        {"TextEqualToTheStagedVersion", ten, ten, {}},
        {"OneLineOfTenReplaced", ten, ten_lines_with({{5, "five\n"}}), {{5, 5, 1, 1}}},
        {"OneLineInsertedAfterLine3", ten, ten_lines_with({}, {{3, "inserted\n"}}), {{3, 4, 0, 1}}},
        {"LineInsertedBeforeTheFirst", ten, ten_lines_with({}, {{0, "inserted\n"}}), {{0, 1, 0, 1}}},
        {"Line7Deleted", ten, ten_lines_with({{7, ""}}), {{7, 6, 1, 0}}},
        {"RunsApartByOneUnchangedLineAreTwoHunks",
         ten,
         ten_lines_with({{2, "two\n"}, {4, "four\n"}}),
         {{2, 2, 1, 1}, {4, 4, 1, 1}}},
        {"AdjacentChangedLinesAreOneHunk", ten, ten_lines_with({{4, "4\n"}, {5, "5\n"}, {6, "6\n"}}), {{4, 4, 3, 3}}},
        {"ThreeLinesReplacedByOne", ten, ten_lines_with({{4, "four to six\n"}, {5, ""}, {6, ""}}), {{4, 4, 3, 1}}},
        {"EmptyText", ten, "", {{1, 0, 10, 0}}},
        {"EmptyStagedFile", "", "one\ntwo\nthree\n", {{0, 1, 0, 3}}},
        {"NonAsciiFirstLineAndAChangedLastLine", wide_ten, ten_lines_with({{1, wide_first_line}, {10, "ten\n"}}),
         {{10, 10, 1, 1}}},
        {"LastLineWithoutItsNewline", ten, ten.substr(0, ten.size() - 1), {{10, 10, 1, 1}}},
        {"CarriageReturnsAreCompared", "a\r\nb\r\nc\r\n", "a\r\nb\nc\r\n", {{2, 2, 1, 1}}},
        {"BinaryStagedVersionGivesNoHunks", std::string("bin\0ary\n", 8), "text\n", {}},
    };
}

class LineDiffHunks : public testing::TestWithParam<LineDiffCase> {};

// HEAD and the working tree hold versions of their own, so only a comparison
// with the index gives the expected hunks.
TEST_P(LineDiffHunks, AgainstTheStagedVersion)
{
    const LineDiffCase &test = GetParam();
    Repository repository;
    repository.three_versions("file.txt", "only in HEAD\n", test.staged, "only on disk\n");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff("file.txt", test.text);
    EXPECT_EQ(hunks_of(outcome.result), test.expected);
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LineDiffHunks, testing::ValuesIn(line_diff_cases()),
                         [](const testing::TestParamInfo<LineDiffCase> &test) { return std::string(test.param.name); });

TEST(LineDiff, ComparesWithTheIndexNotTheWorkingTree)
{
    Repository repository;
    const std::string staged = numbered_lines(10);
    const std::string on_disk = ten_lines_with({{3, "three on disk\n"}});
    repository.three_versions("file.txt", numbered_lines(4), staged, on_disk);

    OpenedPlugin plugin(repository);
    EXPECT_EQ(hunks_of(plugin.line_diff("file.txt", on_disk).result), (Hunks{{3, 3, 1, 1}}));
    EXPECT_EQ(hunks_of(plugin.line_diff("file.txt", staged).result), Hunks{});
}

TEST(LineDiff, PathInAFolderWithNonAsciiNames)
{
    Repository repository;
    const std::string path = "d\xC3\xB6ssier/\xE6\x97\xA5\xE6\x9C\xAC.txt";
    repository.write(path, numbered_lines(10));
    repository.commit("first");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff(path, ten_lines_with({{9, "nine\n"}}));
    EXPECT_EQ(hunks_of(outcome.result), (Hunks{{9, 9, 1, 1}}));
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

// ---------------------------------------------------------------- no staged version

struct NoStagedVersionCase {
    const char *name;
    const char *path;

    friend void PrintTo(const NoStagedVersionCase &test, std::ostream *out) { *out << test.name; }
};

class LineDiffWithoutStagedVersion : public testing::TestWithParam<NoStagedVersionCase> {};

// An empty answer and no message: the editor asks for any file it shows.
TEST_P(LineDiffWithoutStagedVersion, AnswersNothingSilently)
{
    Repository repository;
    repository.write("tracked/file.txt", "base\n");
    repository.write("conflict.txt", "base\n");
    repository.commit("base");
    repository.run({"checkout", "-q", "-b", "other"});
    repository.write("conflict.txt", "other\n");
    repository.commit("other");
    repository.run({"checkout", "-q", "main"});
    repository.write("conflict.txt", "main\n");
    repository.commit("main");
    EXPECT_EQ(repository.git.try_run(repository.work, {"merge", "--no-edit", "other"}).exit_code, 1);
    repository.write("untracked.txt", "base\n");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff(GetParam().path, "base\nchanged\n");
    EXPECT_EQ(hunks_of(outcome.result), Hunks{});
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
}

INSTANTIATE_TEST_SUITE_P(Paths, LineDiffWithoutStagedVersion,
                         testing::Values(NoStagedVersionCase{"UntrackedFile", "untracked.txt"},
                                         NoStagedVersionCase{"PathThatDoesNotExist", "missing.txt"},
                                         NoStagedVersionCase{"FolderOfTrackedFiles", "tracked"},
                                         NoStagedVersionCase{"BackslashSeparatedPath", "tracked\\file.txt"},
                                         NoStagedVersionCase{"ConflictedPath", "conflict.txt"},
                                         NoStagedVersionCase{"EmptyPath", ""}),
                         [](const testing::TestParamInfo<NoStagedVersionCase> &test) {
                             return std::string(test.param.name);
                         });

// ---------------------------------------------------------------- failures

TEST(LineDiff, FileStagedBeforeTheFirstCommitReportsTheMissingHead)
{
    Repository repository;
    repository.write("file.txt", numbered_lines(3));
    repository.run({"add", "file.txt"});

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff("file.txt", "changed\n");
    EXPECT_EQ(hunks_of(outcome.result), Hunks{});
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{kelvo::test::pushed_error(
                                  "GitPlugin: Failed to load repository head. Error -9: reference 'refs/heads/main' "
                                  "not found in kelvo-git-plugin/src/git_plugin:_get_line_diff#L330")});
}

TEST(LineDiff, StagedBlobMissingFromTheObjectStore)
{
    Repository repository;
    repository.write("file.txt", numbered_lines(3));
    repository.commit("first");
    repository.write("file.txt", numbered_lines(4));
    repository.run({"add", "file.txt"});
    ASSERT_TRUE(fs::remove(repository.loose_object_of_staged("file.txt")));

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff("file.txt", "changed\n");
    EXPECT_EQ(hunks_of(outcome.result), Hunks{});
    expect_reported(outcome.output, "Failed to load head blob", -3, 333);
}

TEST(LineDiff, IndexUnreadableFromTheStart)
{
    Repository repository;
    repository.write("file.txt", numbered_lines(3));
    repository.commit("first");
    write_file(repository.work / ".git" / "index", "not an index at all");

    OpenedPlugin plugin(repository);
    const CallOutcome outcome = plugin.line_diff("file.txt", "changed\n");
    EXPECT_EQ(hunks_of(outcome.result), Hunks{});
    expect_reported(outcome.output, "Failed to get repository index", -1, 321);
}

// The repository keeps its index between calls; it is read again only once
// the file has changed, and then fails to parse.
TEST(LineDiff, IndexDamagedAfterItWasRead)
{
    Repository repository;
    repository.write("file.txt", numbered_lines(3));
    repository.commit("first");

    OpenedPlugin plugin(repository);
    EXPECT_EQ(hunks_of(plugin.line_diff("file.txt", "changed\n").result), (Hunks{{1, 1, 3, 1}}));
    write_file(repository.work / ".git" / "index", "DIRC but not an index at all");
    const CallOutcome outcome = plugin.line_diff("file.txt", "changed\n");
    EXPECT_EQ(hunks_of(outcome.result), Hunks{});
    expect_reported(outcome.output, "Failed to read index", -1, 322);
}

// ---------------------------------------------------------------- the index on disk

// Staging by another program after the repository was opened reaches the
// next comparison: the index is read again when its file has changed.
TEST(LineDiff, IndexChangedOnDiskByGitAfterOpening)
{
    Repository repository;
    const std::string first = numbered_lines(10);
    const std::string second = ten_lines_with({{6, "six, staged later\n"}});
    repository.write("file.txt", first);
    repository.commit("first");

    OpenedPlugin plugin(repository);
    EXPECT_EQ(hunks_of(plugin.line_diff("file.txt", first).result), Hunks{});

    repository.write("file.txt", second);
    repository.run({"add", "file.txt"});
    const CallOutcome outcome = plugin.line_diff("file.txt", first);
    EXPECT_EQ(hunks_of(outcome.result), (Hunks{{6, 6, 1, 1}}));
    EXPECT_EQ(outcome.output, std::vector<OutputRecord>{});
    EXPECT_EQ(hunks_of(plugin.line_diff("file.txt", second).result), Hunks{});
}

// ---------------------------------------------------------------- against git

// Hunk positions as `git diff -U0` shows them, from its "@@ -a[,b] +c[,d] @@"
// headers; a missing count is 1.
Hunks git_hunks(const Repository &repository, const std::string &path)
{
    const std::string diff = repository.run({"-c", "diff.indentHeuristic=false", "diff", "-U0", "--no-color",
                                             "--no-ext-diff", "--diff-algorithm=myers", "--", path});
    static const std::regex header(R"(^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@)", std::regex::multiline);
    Hunks hunks;
    for (auto match = std::sregex_iterator(diff.begin(), diff.end(), header); match != std::sregex_iterator();
         ++match) {
        const auto number = [&match](int group) {
            return (*match)[group].matched ? std::stoll((*match)[group].str()) : 1LL;
        };
        hunks.push_back({number(1), number(3), number(2), number(4)});
    }
    return hunks;
}

// A text of short, often repeated lines, so that the diff has to choose
// between alignments, and a random edit of it.
class TextGenerator {
public:
    explicit TextGenerator(unsigned seed) : random_(seed) {}

    std::vector<std::string> text(int lines)
    {
        std::vector<std::string> text;
        for (int i = 0; i < lines; ++i) {
            text.push_back(line());
        }
        return text;
    }

    std::vector<std::string> edit(std::vector<std::string> text)
    {
        const int edits = pick(8) + 1;
        for (int i = 0; i < edits; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(pick(static_cast<int>(text.size()) + 1));
            switch (pick(3)) {
            case 0:
                text.insert(text.begin() + at, static_cast<std::size_t>(pick(3) + 1), line());
                break;
            case 1:
                if (at < static_cast<std::ptrdiff_t>(text.size())) {
                    text.erase(text.begin() + at);
                }
                break;
            default:
                if (at < static_cast<std::ptrdiff_t>(text.size())) {
                    text[static_cast<std::size_t>(at)] = line();
                }
                break;
            }
        }
        return text;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    std::string line()
    {
        static const std::vector<std::string> lines = {"{", "}", "", "return 0;", "x += 1;", "// note",
                                                       "\xC3\xA9t\xC3\xA9", "else"};
        return lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))];
    }

    std::mt19937 random_;
};

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    return text;
}

class LineDiffAgainstGit : public testing::TestWithParam<unsigned> {};

// The working tree takes each edited text in turn, for git to compare with
// the index; the plugin gets the same text from the editor.
TEST_P(LineDiffAgainstGit, SameHunksAsGitDiffOfTheIndex)
{
    TextGenerator generator(GetParam());
    const std::vector<std::string> staged = generator.text(40);
    Repository repository;
    repository.write("file.c", joined(staged));
    repository.commit("staged version");

    OpenedPlugin plugin(repository);
    for (int round = 0; round < 8; ++round) {
        const std::string text = joined(generator.edit(staged));
        repository.write("file.c", text);
        const Hunks expected = git_hunks(repository, "file.c");
        EXPECT_EQ(hunks_of(plugin.line_diff("file.c", text).result), expected) << "round " << round << ":\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineDiffAgainstGit, testing::Range(1U, 9U));

// ---------------------------------------------------------------- the host program

// `kelvo-host line-diff PATH` sends the path first and the text (here from
// standard input) second, and shows each hunk's header.
TEST(LineDiffHostProgram, PathFirstTextSecond)
{
    Repository repository;
    repository.write("file.txt", numbered_lines(10));
    repository.commit("first");

    std::vector<std::string> environment = kelvo::test::current_environment();
    std::erase_if(environment, [](const std::string &entry) { return entry.starts_with("HOME="); });
    environment.push_back("HOME=" + repository.git.home().string());
    std::vector<std::string> argv = PluginSession::host_command();
    argv.insert(argv.end(), {"--project", repository.work.string(), "line-diff", "file.txt"});
    const kelvo::test::ProcessResult run = kelvo::test::run_process(
        argv,
        {.working_directory = repository.work, .environment = environment,
         .input = ten_lines_with({{2, "two\n"}, {8, ""}})});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("@@ -2,1 +2,1 @@\n@@ -8,1 +7,0 @@\n")) << run.out;
}

} // namespace
