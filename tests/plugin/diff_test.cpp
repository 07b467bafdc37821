// _get_diff as the editor calls it, on fixture repositories that the git
// command line builds: the sides of each tree area, the shape of hunks, the
// records of untracked files, commits of every kind, end-of-file markers, the
// text of lines and paths, and the reports of unusable arguments.
#include "diff_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::added_file;
using kelvo::test::addition;
using kelvo::test::CallOutcome;
using kelvo::test::changed_file;
using kelvo::test::commit_area;
using kelvo::test::context;
using kelvo::test::deletion;
using kelvo::test::diff_files;
using kelvo::test::DiffFile;
using kelvo::test::DiffHunk;
using kelvo::test::DiffLine;
using kelvo::test::DiffRepository;
using kelvo::test::hunk;
using kelvo::test::new_paths_of;
using kelvo::test::no_newline_notice;
using kelvo::test::PluginSession;
using kelvo::test::pushed_error;
using kelvo::test::staged_area;
using kelvo::test::unstaged_area;
using Files = std::vector<DiffFile>;
using Output = std::vector<OutputRecord>;

// The report of a failed libgit2 call in _get_diff, as the user sees it.
OutputRecord reported(const std::string &message, const std::string &libgit2_text, int code, int line)
{
    // Builds the whole error line the plugin pushes: reported("Could not get commit v1",
    // wrong_type, -3, 604) reads "GitPlugin: Could not get commit v1. Error -3: " followed by
    // wrong_type and " in kelvo-git-plugin/src/git_plugin:_get_diff#L604".
    return pushed_error("GitPlugin: " + message + ". Error " + std::to_string(code) + ": " + libgit2_text +
                        " in kelvo-git-plugin/src/git_plugin:_get_diff#L" + std::to_string(line));
}

// An empty subclass, so these tests share the DiffRepository fixture under the suite name Diff.
class Diff : public DiffRepository {};

// ---------------------------------------------------------------- the three areas

TEST_F(Diff, EachAreaComparesItsOwnTwoSides)
{
    write("f.txt", "one\ntwo\nthree\n");
    commit("first");
    write("f.txt", "one\nTWO\nthree\n");
    const std::string second = commit("second");
    write("f.txt", "one\nTWO\nTHREE\n");
    run({"add", "f.txt"});
    write("f.txt", "ONE\nTWO\nTHREE\n");
    open();

    struct AreaCase {
        const char *name;
        std::string identifier;
        std::int64_t area;
        Files expected;
    };
    const std::vector<AreaCase> cases = {
        {"the commit against its parent",
         second,
         commit_area,
         {changed_file("f.txt", {hunk(1, 1, 3, 3,
                                      {context(1, 1, "one\n"), deletion(2, "two\n"), addition(2, "TWO\n"),
                                       context(3, 3, "three\n")})})}},
        {"the index against HEAD",
         "f.txt",
         staged_area,
         {changed_file("f.txt", {hunk(1, 1, 3, 3,
                                      {context(1, 1, "one\n"), context(2, 2, "TWO\n"), deletion(3, "three\n"),
                                       addition(3, "THREE\n")})})}},
        {"the working tree against the index",
         "f.txt",
         unstaged_area,
         {changed_file("f.txt", {hunk(1, 1, 3, 3,
                                      {deletion(1, "one\n"), addition(1, "ONE\n"), context(2, 2, "TWO\n"),
                                       context(3, 3, "THREE\n")})})}},
    };
    // The three calls share the one session opened above; SCOPED_TRACE names the case that fails.
    for (const AreaCase &area : cases) {
        SCOPED_TRACE(area.name);
        const CallOutcome outcome = diff(area.identifier, area.area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(diff_files(outcome.result), area.expected);
    }
}

// The editor's integer is 64 bits wide; the operation gets its low 32 bits,
// so 2^32 + 1 asks for the staged area.
TEST_F(Diff, SixtyFourBitAreaArrivesAsItsLowThirtyTwoBits)
{
    // HEAD, the index and the working tree hold three different texts, so the hunk shows which
    // area answered.
    write("f.txt", "one\n");
    commit("first");
    write("f.txt", "staged\n");
    run({"add", "f.txt"});
    write("f.txt", "unstaged\n");
    open();

    // 4294967297 is 2^32 + 1; its low 32 bits are 1, the staged area, so the expected hunk turns
    // "one" into "staged" rather than "staged" into "unstaged".
    const CallOutcome outcome =
        session().call_with("_get_diff", {Value::text("f.txt"), Value(std::int64_t{4294967297})});
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result),
              (Files{changed_file("f.txt", {hunk(1, 1, 1, 1, {deletion(1, "one\n"), addition(1, "staged\n")})})}));
}

// An area the editor does not have answers nothing and says why, without
// reaching libgit2's patch step.
TEST_F(Diff, UnknownAreaAnswersNothingAndNamesTheArea)
{
    write("f.txt", "one\n");
    commit("first");
    write("f.txt", "changed\n");
    run({"add", "f.txt"});
    open();

    struct UnknownArea {
        std::int64_t given;
        const char *named;
    };
    // The cases cover one above the known areas, below zero, both limits of a 32-bit int, and
    // 4294967299 = 2^32 + 3, whose low 32 bits are 3, which is why its report names 3.
    for (const UnknownArea area : {UnknownArea{3, "3"}, UnknownArea{-1, "-1"}, UnknownArea{2147483647, "2147483647"},
                                   UnknownArea{-2147483648, "-2147483648"}, UnknownArea{4294967299, "3"}}) {
        SCOPED_TRACE(area.given);
        const CallOutcome outcome = diff("f.txt", area.given);
        EXPECT_EQ(outcome.output,
                  (Output{pushed_error(std::string("GitPlugin: _get_diff was asked for tree area ") + area.named +
                                       ", which is none of 0 (commit), 1 (staged) and 2 (unstaged).")}));
        // An empty answer decodes to no records.
        EXPECT_EQ(diff_files(outcome.result), Files{});
    }
}

// ---------------------------------------------------------------- hunk shapes

struct HunkShapeCase {
    const char *name;
    std::set<int> changed;                  // lines of a 30-line file, never two neighbours
    std::vector<std::pair<int, int>> hunks; // the first and last line of each hunk

    friend void PrintTo(const HunkShapeCase &shape, std::ostream *out) { *out << shape.name; }
};

std::string numbered_line(int number, bool changed)
{
    return (changed ? "LINE " : "line ") + std::to_string(number) + "\n";
}

std::string numbered_file(const std::set<int> &changed)
{
    std::string text;
    for (int number = 1; number <= 30; ++number) {
        text += numbered_line(number, changed.contains(number));
    }
    return text;
}

class HunkShape : public DiffRepository, public testing::WithParamInterface<HunkShapeCase> {};

// Two lines of context on each side of a change; changes four unchanged
// lines apart share their context and so one hunk, five apart do not.
TEST_P(HunkShape, TwoLinesOfContextAndHunksJoinedOnlyWhenTheirContextTouches)
{
    // The commit holds the all-lowercase file; the working tree changes only the listed lines, so
    // the unstaged area sees just those.
    write("numbers.txt", numbered_file({}));
    commit("first");
    write("numbers.txt", numbered_file(GetParam().changed));
    open();

    Files expected = {changed_file("numbers.txt", {})};
    for (const auto &[first, last] : GetParam().hunks) {
        // Each change replaces one line with one line, so both sides of a hunk start and end at
        // the same numbers: {8, 12} gives old and new start 8 with 5 lines each.
        DiffHunk shaped{first, first, last - first + 1, last - first + 1, {}};
        for (int number = first; number <= last; ++number) {
            if (GetParam().changed.contains(number)) {
                // A changed line appears as its deletion followed by its addition, both carrying
                // the same number.
                shaped.lines.push_back(deletion(number, numbered_line(number, false)));
                shaped.lines.push_back(addition(number, numbered_line(number, true)));
            } else {
                shaped.lines.push_back(context(number, number, numbered_line(number, false)));
            }
        }
        expected[0].hunks.push_back(shaped);
    }
    const CallOutcome outcome = diff("numbers.txt", unstaged_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, HunkShape,
                         testing::Values(HunkShapeCase{"OneChange", {10}, {{8, 12}}},
                                         HunkShapeCase{"FourUnchangedLinesApart", {10, 15}, {{8, 17}}},
                                         HunkShapeCase{"FiveUnchangedLinesApart", {10, 16}, {{8, 12}, {14, 18}}},
                                         HunkShapeCase{"ThreeChangesTwoHunks", {3, 8, 20}, {{1, 10}, {18, 22}}},
                                         HunkShapeCase{"FirstLine", {1}, {{1, 3}}},
                                         HunkShapeCase{"LastLine", {30}, {{28, 30}}}),
                         [](const auto &shape) { return std::string(shape.param.name); });

// ---------------------------------------------------------------- paths of the unstaged and staged areas

TEST_F(Diff, UntrackedFilesArriveWithTheirWholeContent)
{
    // keep.txt is committed so the repository has a HEAD; the other files stay untracked, one at
    // the top and two in nested folders.
    write("keep.txt", "keep\n");
    commit("first");
    write("notes.txt", "alpha\nbeta\ngamma\n");
    write("assets/a.txt", "a\n");
    write("assets/deep/b.txt", "b1\nb2\n");
    open();

    struct UntrackedCase {
        const char *path;
        Files expected;
    };
    // A folder path brings every untracked file beneath it, nested folders included, each as a
    // whole-file addition; the subfolder path brings only its own file.
    const std::vector<UntrackedCase> cases = {
        {"notes.txt", {added_file("notes.txt", {"alpha\n", "beta\n", "gamma\n"})}},
        {"assets", {added_file("assets/a.txt", {"a\n"}), added_file("assets/deep/b.txt", {"b1\n", "b2\n"})}},
        {"assets/deep", {added_file("assets/deep/b.txt", {"b1\n", "b2\n"})}},
    };
    for (const UntrackedCase &untracked : cases) {
        SCOPED_TRACE(untracked.path);
        const CallOutcome outcome = diff(untracked.path, unstaged_area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(diff_files(outcome.result), untracked.expected);
    }
}

// The path is taken literally: a file, or a folder with everything below it;
// no wildcard and no partial name matches.
TEST_F(Diff, PathWithoutChangesAnswersNothingSilently)
{
    // a.txt gets an unstaged change, abc.txt only a staged one, and dir/b.txt none.
    write("a.txt", "a\n");
    write("abc.txt", "abc\n");
    write("dir/b.txt", "b\n");
    commit("first");
    write("a.txt", "a changed\n");
    write("abc.txt", "abc staged\n");
    run({"add", "abc.txt"});
    open();
    // Checks that a.txt does show, so the empty answers below come from the paths and not from a
    // session that answers nothing.
    ASSERT_EQ(new_paths_of(diff_files(diff("a.txt", unstaged_area).result)), std::vector<std::string>{"a.txt"});

    struct QuietCase {
        const char *path;
        std::int64_t area;
    };
    // "*.txt", "a" and "*" would catch a.txt or abc.txt if read as a wildcard or prefix, while
    // abc.txt and a.txt each have a change only in the area not asked; missing.txt does not exist
    // and still raises no error.
    for (const QuietCase quiet :
         {QuietCase{"dir/b.txt", unstaged_area}, QuietCase{"dir", unstaged_area},
          QuietCase{"missing.txt", unstaged_area}, QuietCase{"*.txt", unstaged_area}, QuietCase{"a", unstaged_area},
          QuietCase{"abc.txt", unstaged_area}, QuietCase{"a.txt", staged_area}, QuietCase{"dir", staged_area},
          QuietCase{"*", staged_area}}) {
        SCOPED_TRACE(std::string(quiet.path) + " in area " + std::to_string(quiet.area));
        const CallOutcome outcome = diff(quiet.path, quiet.area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(diff_files(outcome.result), Files{});
    }
}

TEST_F(Diff, StagedAreaWithoutCommitsComparesWithTheEmptyTree)
{
    // No commit is made, so the staged area compares the index with an empty tree;
    // dir/not-staged.txt, never added, stays out of the "dir" answer.
    write("a.txt", "a1\na2\n");
    write("dir/b.txt", "b\n");
    write("dir/not-staged.txt", "n\n");
    run({"add", "a.txt", "dir/b.txt"});
    open();

    struct StagedCase {
        const char *path;
        Files expected;
    };
    for (const StagedCase &staged : {StagedCase{"a.txt", {added_file("a.txt", {"a1\n", "a2\n"})}},
                                     StagedCase{"dir", {added_file("dir/b.txt", {"b\n"})}}}) {
        SCOPED_TRACE(staged.path);
        const CallOutcome outcome = diff(staged.path, staged_area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(diff_files(outcome.result), staged.expected);
    }
}

// A change that has no text lines to show, binary content or a change of
// mode alone, still gets its record, with no hunks.
TEST_F(Diff, ChangeWithoutTextLinesIsAFileWithoutHunks)
{
    // The literal holds a zero byte, so the length 7 is given explicitly; a const char*
    // constructor would stop at the zero.
    write("image.bin", std::string("\x89PNG\0\1\2", 7));
    write("run.sh", "echo run\n");
    commit("first");
    write("image.bin", std::string("\x89PNG\0\1\3", 7));
    // Only the executable bit of run.sh changes; its content stays the same.
    fs::permissions(work() / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    open();

    std::vector<const char *> paths = {"image.bin"};
    if (!PluginSession::windows_host()) {
        paths.push_back("run.sh"); // Windows file systems have no executable bit
    }
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        const CallOutcome outcome = diff(path, unstaged_area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(diff_files(outcome.result), (Files{changed_file(path, {})}));
    }
}

TEST_F(Diff, FileReplacedByASymbolicLinkIsOneRecord)
{
    write("f.txt", "f\n");
    commit("first");
    // The tracked file is replaced by a symbolic link at the same path; only the list of paths is
    // checked, expecting one record for f.txt.
    fs::remove(work() / "f.txt");
    fs::create_symlink("elsewhere.txt", work() / "f.txt");
    open();

    const CallOutcome outcome = diff("f.txt", unstaged_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(new_paths_of(diff_files(outcome.result)), std::vector<std::string>{"f.txt"});
}

// ---------------------------------------------------------------- commits

TEST_F(Diff, RootCommitAddsEveryFile)
{
    // The first commit has no parent, so each of its files arrives as a whole-file addition with
    // the header -0,0 +1,n.
    write("a.txt", "a\n");
    write("dir/b.txt", "b1\nb2\n");
    const std::string root = commit("root");
    open();

    const CallOutcome outcome = diff(root, commit_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result),
              (Files{added_file("a.txt", {"a\n"}), added_file("dir/b.txt", {"b1\n", "b2\n"})}));
}

TEST_F(Diff, MergeCommitShowsWhatItChangedAgainstItsFirstParent)
{
    // main changes f.txt after side branches off, and side changes g.txt and adds side.txt. The
    // merge's first parent is the main commit, so f.txt must not appear.
    write("f.txt", "f\n");
    write("g.txt", "g\n");
    commit("base");
    run({"checkout", "-q", "-b", "side"});
    write("g.txt", "g side\n");
    write("side.txt", "s\n");
    commit("side");
    run({"checkout", "-q", "main"});
    write("f.txt", "f main\n");
    commit("main");
    run({"merge", "-q", "--no-ff", "-m", "merge", "side"});
    const std::string merge = head();
    // rev-list --parents prints the commit and its parents as 40-character ids, each followed by a
    // space or a newline: three ids give 123 characters.
    ASSERT_EQ(run({"rev-list", "--parents", "-n", "1", merge}).size(), 3 * 41U) << "HEAD is a merge of two parents";
    open();

    const CallOutcome outcome = diff(merge, commit_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result),
              (Files{changed_file("g.txt", {hunk(1, 1, 1, 1, {deletion(1, "g\n"), addition(1, "g side\n")})}),
                     added_file("side.txt", {"s\n"})}));
}

// The identifier names the commit and nothing else: a file named like it is
// listed with all the others.
TEST_F(Diff, CommitAreaListsEveryChangedFileWhateverTheIdentifier)
{
    write("keep.txt", "keep\n");
    commit("first");
    // A file named main matches the branch name used as an identifier below.
    write("main", "a file named like the branch\n");
    write("a.txt", "a\n");
    write("dir/b.txt", "b\n");
    const std::string id = commit("second");
    open();

    // HEAD, the branch name, the full id and a 7-character abbreviation all name the second
    // commit; each answer lists its three new files in path order.
    for (const std::string &identifier : {std::string("HEAD"), std::string("main"), id, id.substr(0, 7)}) {
        SCOPED_TRACE(identifier);
        const CallOutcome outcome = diff(identifier, commit_area);
        EXPECT_EQ(outcome.output, Output{});
        EXPECT_EQ(new_paths_of(diff_files(outcome.result)), (std::vector<std::string>{"a.txt", "dir/b.txt", "main"}));
    }
}

// Without rename detection a moved file leaves under its old path and
// arrives under its new one.
TEST_F(Diff, MovedFileIsADeletionAndAnAddition)
{
    write("old.txt", "moving\n");
    commit("first");
    // git mv stages the move, so the commit removes old.txt and adds new.txt.
    run({"mv", "old.txt", "new.txt"});
    const std::string moved = commit("moved");
    open();

    const CallOutcome outcome = diff(moved, commit_area);
    EXPECT_EQ(outcome.output, Output{});
    // hunk(1, 0, 1, 0) is the header -1,1 +0,0: one old line and an empty new side.
    EXPECT_EQ(diff_files(outcome.result),
              (Files{added_file("new.txt", {"moving\n"}),
                     changed_file("old.txt", {hunk(1, 0, 1, 0, {deletion(1, "moving\n")})})}));
}

TEST_F(Diff, UnusableIdentifierIsReportedWhereItFails)
{
    write("a.txt", "a\n");
    commit("first");
    // An annotated tag is a tag object, not a commit, so v1 resolves but cannot be read as a
    // commit.
    run({"tag", "-a", "v1", "-m", "an annotated tag"});
    open();

    const std::string wrong_type = "the requested type does not match the type in the ODB";
    struct IdentifierCase {
        std::string identifier;
        OutputRecord report;
    };
    // An unknown revision fails at the first lookup; the other three resolve, to a tree, a blob
    // and a tag object, and then fail the commit lookup with a type mismatch, all with code -3.
    const std::vector<IdentifierCase> cases = {
        {"no-such-revision",
         reported("Could not get object at no-such-revision", "revspec 'no-such-revision' not found", -3, 601)},
        {"HEAD^{tree}", reported("Could not get commit HEAD^{tree}", wrong_type, -3, 604)},
        {"HEAD:a.txt", reported("Could not get commit HEAD:a.txt", wrong_type, -3, 604)},
        {"v1", reported("Could not get commit v1", wrong_type, -3, 604)},
    };
    for (const IdentifierCase &unusable : cases) {
        SCOPED_TRACE(unusable.identifier);
        const CallOutcome outcome = diff(unusable.identifier, commit_area);
        EXPECT_EQ(outcome.output, Output{unusable.report});
        EXPECT_EQ(diff_files(outcome.result), Files{});
    }
}

// A HEAD commit whose object is damaged on disk: the areas that read HEAD
// report it where they fail, and the unstaged area, which does not read it,
// still answers. Each failure also releases what the lookup had resolved on
// the way (the sanitizer build's leak check watches this).
TEST_F(Diff, DamagedHeadCommitIsReportedByTheAreasThatReadIt)
{
    write("a.txt", "a\n");
    commit("first");
    const std::string id = head();
    // A loose object lives under objects/, in a folder named by the first two characters of its id
    // and a file named by the rest.
    const fs::path object = work() / ".git" / "objects" / id.substr(0, 2) / id.substr(2);
    // Gives the owner write permission so write_file can overwrite the object; the written bytes
    // are not a zlib stream, so reading the commit fails.
    fs::permissions(object, fs::perms::owner_read | fs::perms::owner_write);
    kelvo::test::write_file(object, "not a zlib stream");
    // An edit of a.txt gives the unstaged area something to show.
    write("a.txt", "changed\n");
    open();

    const std::string damaged = "failed to inflate loose object";
    struct AreaCase {
        std::string identifier;
        std::int64_t area;
        Output report;
    };
    // The commit area fails while resolving HEAD, with code -1; the staged area fails while
    // reading the tree of HEAD, which it compares with the index.
    const std::vector<AreaCase> cases = {
        {"HEAD", commit_area, {reported("Could not get object at HEAD", damaged, -1, 601)}},
        {"a.txt", staged_area, {reported("Could not get HEAD^{tree} object", damaged, -1, 588)}},
    };
    for (const AreaCase &area : cases) {
        SCOPED_TRACE(area.area);
        const CallOutcome outcome = diff(area.identifier, area.area);
        EXPECT_EQ(outcome.output, area.report);
        EXPECT_EQ(diff_files(outcome.result), Files{});
    }

    // The unstaged area compares the working tree with the index alone, so it still lists a.txt.
    const CallOutcome unstaged = diff("a.txt", unstaged_area);
    EXPECT_EQ(unstaged.output, Output{});
    EXPECT_EQ(new_paths_of(diff_files(unstaged.result)), (std::vector<std::string>{"a.txt"}));
}

// Every answer is the whole diff or nothing: a file whose content cannot be
// read, here a blob missing from the object database, drops the files
// converted before it too.
TEST_F(Diff, FailureInTheMiddleOfTheConversionAnswersNothing)
{
    write("keep.txt", "keep\n");
    commit("first");
    for (const char *path : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        write(path, std::string(path) + " arrives\n");
    }
    const std::string id = commit("second");
    // rev-parse ends its output with a newline, which pop_back drops before the id is used as a
    // path.
    std::string blob = run({"rev-parse", "HEAD:c.txt"});
    blob.pop_back();
    // Removing c.txt's blob leaves a.txt and b.txt readable, so their records would be built
    // before the failure.
    fs::remove(work() / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2));
    open();

    const CallOutcome outcome = diff(id, commit_area);
    // The report names _parse_diff rather than _get_diff, so it is written out here instead of
    // being built with reported().
    EXPECT_EQ(outcome.output,
              (Output{pushed_error("GitPlugin: Could not create patch from diff. Error -3: object not found - cannot "
                                   "read header for (" +
                                   blob + ") in kelvo-git-plugin/src/git_plugin:_parse_diff#L634")}));
    EXPECT_EQ(diff_files(outcome.result), Files{});
}

// ---------------------------------------------------------------- text of lines and paths

struct EndOfFileCase {
    const char *name;
    std::string before;
    std::string after;
    DiffHunk expected;

    friend void PrintTo(const EndOfFileCase &end, std::ostream *out) { *out << end.name; }
};

// The notice carries the line numbers of the line it follows, and -1 on a side that has no such
// line.
DiffLine marker(std::int64_t new_line, std::int64_t old_line, const char *status)
{
    return {new_line, old_line, no_newline_notice, status};
}

class EndOfFile : public DiffRepository, public testing::WithParamInterface<EndOfFileCase> {};

// A side that ends without a newline gets a marker right behind its last
// line: '>' behind a deleted line, '<' behind an added one, '=' behind
// context.
TEST_P(EndOfFile, MarkerFollowsTheLastLineOfASideWithoutNewline)
{
    write("f.txt", GetParam().before);
    commit("first");
    write("f.txt", GetParam().after);
    open();

    const CallOutcome outcome = diff("f.txt", unstaged_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result), (Files{changed_file("f.txt", {GetParam().expected})}));
}

// Markers appear only for a side without a final newline: when only the old side lacks one, just
// '>' follows the deletion; when only the new side does, just '<' follows the addition; an
// unchanged last line without a newline is context followed by '=' with both numbers.
INSTANTIATE_TEST_SUITE_P(
    Sides, EndOfFile,
    testing::Values(
        EndOfFileCase{"LastLineChangedWithoutNewlineOnEitherSide", "a\nb\nlast", "a\nb\nLAST",
                      hunk(1, 1, 3, 3,
                           {context(1, 1, "a\n"), context(2, 2, "b\n"), deletion(3, "last"), marker(-1, 3, ">"),
                            addition(3, "LAST"), marker(3, -1, "<")})},
        EndOfFileCase{
            "NewlineAddedAtTheEnd", "a\nlast", "a\nlast\n",
            hunk(1, 1, 2, 2, {context(1, 1, "a\n"), deletion(2, "last"), marker(-1, 2, ">"), addition(2, "last\n")})},
        EndOfFileCase{
            "NewlineRemovedAtTheEnd", "a\nlast\n", "a\nlast",
            hunk(1, 1, 2, 2, {context(1, 1, "a\n"), deletion(2, "last\n"), addition(2, "last"), marker(2, -1, "<")})},
        EndOfFileCase{"UnchangedLastLineWithoutNewline", "x\na\nlast", "X\na\nlast",
                      hunk(1, 1, 3, 3,
                           {deletion(1, "x\n"), addition(1, "X\n"), context(2, 2, "a\n"), context(3, 3, "last"),
                            marker(3, 3, "=")})}),
    [](const auto &end) { return std::string(end.param.name); });

// Contents keep the line ending that the file has, and text outside ASCII
// arrives intact in contents and paths, in the working tree and in commits.
TEST_F(Diff, LineEndingsAndNonAsciiTextAreKept)
{
    // The literal is split after the escape \x9F because a following e would be read as another
    // hex digit of that escape.
    const std::string path = "gr\xC3\xBC\xC3\x9F"
                             "e/\xC3\xA4rger \xE6\x97\xA5\xE6\x9C\xAC.txt";
    // A lone carriage return does not end a line: "drei\rvier\n" stays one line, while the other
    // lines end in \r\n.
    write(path, "eins\r\nzwei\r\ndrei\rvier\n");
    commit("first");
    write(path, "eins\r\nzw\xC3\xB6lf \xF0\x9F\x8E\xAE\r\ndrei\rvier\n");
    const Files expected = {
        changed_file(path, {hunk(1, 1, 3, 3,
                                 {context(1, 1, "eins\r\n"), deletion(2, "zwei\r\n"),
                                  addition(2, "zw\xC3\xB6lf \xF0\x9F\x8E\xAE\r\n"), context(3, 3, "drei\rvier\n")})})};
    open();

    CallOutcome outcome = diff(path, unstaged_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result), expected);

    // Committing turns the same change into the second commit, so the commit area must give the
    // same records the working tree did.
    const std::string id = commit("second");
    outcome = diff(id, commit_area);
    EXPECT_EQ(outcome.output, Output{});
    EXPECT_EQ(diff_files(outcome.result), expected);
}

} // namespace
