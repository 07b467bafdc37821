// _stage_file, _unstage_file and _discard_file as the editor calls them. Each
// case builds the same repository twice with the git command line; the plugin
// changes one, git's own command the other, and the two must then agree in
// their index (`git ls-files -s`), their status (`git status --porcelain=v2`)
// and their working trees, besides the status that the case expects.
#include "git_runner.h"
#include "opened_repository.h"
#include "plugin_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
using kelvo::test::pushed_error;
using kelvo::test::read_file;
using kelvo::test::texts_of;
using kelvo::test::TempDir;
using kelvo::test::write_file;
using Records = std::vector<OutputRecord>;
using Lines = std::vector<std::string>;

// The text of the error that the plugin reports while index.lock exists. LockedIndex passes it to
// failure() to build the whole expected record.
constexpr std::string_view locked_index_text =
    "Error -14: the index is locked; this might be due to a concurrent or crashed process";

// A repository at `work` with the git runner that builds it.
struct Repository {
    // Held by reference: each test keeps its GitRunner alive longer than the Repository values
    // that borrow it, and every run and commit goes through it.
    const GitRunner &git;
    // Root of the working tree. The .git folder lies directly below it, and working_tree() skips
    // it.
    fs::path work;

    // Paths are relative to work. Fixtures pass nested paths such as docs/deep/new.txt without
    // creating the folders first.
    void write(const std::string &path, const std::string &text) const { write_file(work / path, text); }
    // fs::remove deletes one file, one link or one empty folder. Where nothing is there it returns
    // false and does not throw.
    void remove(const std::string &path) const { fs::remove(work / path); }
    // Returns git's output as it stands, trailing newline included. Callers that need a bare
    // object id strip it themselves.
    std::string run(const std::vector<std::string> &arguments) const { return git(work, arguments); }
    void commit(const std::string &message) const { git.commit_all(work, message); }

    // _initialize writes its default .gitignore and .gitattributes into a
    // repository without commits unless they are there; files of the
    // repository's own keep both twins alike.
    void keep_default_files_out() const
    {
        write(".gitignore", "");
        write(".gitattributes", "");
    }

    // Compared as whole strings between the twins, so modes, blob ids and stage numbers must all
    // match, not only the paths.
    [[nodiscard]] std::string index_entries() const { return run({"ls-files", "-s"}); }

    // Every index entry by path, with the content it stages.
    [[nodiscard]] std::map<std::string, std::string> index_contents() const
    {
        std::map<std::string, std::string> contents;
        // With -z each record ends in a NUL and paths are not quoted. Names such as "cr\r" or
        // "a.txt " therefore come through byte for byte.
        const std::string listing = run({"ls-files", "-s", "-z"});
        for (std::size_t start = 0; start < listing.size();) {
            // In git's output every record, the last one included, ends in a NUL. The loop stops
            // once start passes the end of the listing.
            const std::size_t end = listing.find('\0', start);
            const std::string record = listing.substr(start, end - start);
            start = end + 1;
            // "mode id stage<TAB>path"
            const std::string id = record.substr(record.find(' ') + 1, 40);
            // The key is everything after the tab, and cat-file gives the staged bytes. Tests can
            // then compare which of the three fixture versions each path holds.
            contents[record.substr(record.find('\t') + 1)] = run({"cat-file", "blob", id});
        }
        return contents;
    }
    [[nodiscard]] std::string full_status() const
    {
        // Compared raw between twins, so every untracked and ignored file counts as well. No
        // --branch is passed, so no commit id enters the comparison, only modes and blob ids.
        return run({"status", "--porcelain=v2", "--untracked-files=all", "--ignored"});
    }

    // Each entry of `git status --porcelain=v2 -z` as "XY path" ("??" for an
    // untracked path, "!!" for an ignored one), in git's order.
    [[nodiscard]] Lines short_status() const
    {
        // Under -z, a renamed record is followed by one more NUL-ended field holding its original
        // path. The flag below drops that field.
        const std::string listing = run({"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored"});
        Lines entries;
        std::string_view rest = listing;
        bool skip_original_path = false;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            const std::string_view record = rest.substr(0, end);
            // If no NUL is left, the whole rest is consumed, so the loop ends after the last
            // record.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (skip_original_path) {
                skip_original_path = false;
                continue;
            }
            // Ordinary ("1"), renamed ("2") and unmerged ("u") records put the
            // path after 8, 9 and 10 space-separated fields.
            const auto after_fields = [record](int fields) {
                std::size_t at = 0;
                for (int i = 0; i < fields; ++i) {
                    at = record.find(' ', at) + 1;
                }
                return std::string(record.substr(at));
            };
            // XY sits at columns 2 and 3 for "1", "2" and "u" records. The "?" and "!" branches do
            // not use it.
            const std::string xy(record.substr(2, 2));
            switch (record.front()) {
            case '1':
                entries.push_back(xy + " " + after_fields(8));
                break;
            case '2':
                // A "2" record has one more field before the path, the rename score, which makes
                // nine.
                entries.push_back(xy + " " + after_fields(9));
                skip_original_path = true;
                break;
            case 'u':
                // An unmerged record carries four modes and three ids after type, XY and sub,
                // which makes ten fields.
                entries.push_back(xy + " " + after_fields(10));
                break;
            case '?':
                // Untracked and ignored records are "? path" and "! path", so the path starts at
                // column 2.
                entries.push_back("?? " + std::string(record.substr(2)));
                break;
            case '!':
                entries.push_back("!! " + std::string(record.substr(2)));
                break;
            default:
                ADD_FAILURE() << "an unknown porcelain record: " << record;
            }
        }
        return entries;
    }

    // Every file of the working tree outside .git, by relative path, with its
    // content (a symbolic link's target).
    [[nodiscard]] std::map<std::string, std::string> working_tree() const
    {
        std::map<std::string, std::string> files;
        for (auto entry = fs::recursive_directory_iterator(work); entry != fs::recursive_directory_iterator();
             ++entry) {
            // disable_recursion_pending stops the iterator from descending into the skipped
            // folder. Any folder named .git at any depth would be skipped the same way.
            if (entry->path().filename() == ".git") {
                entry.disable_recursion_pending();
                continue;
            }
            const std::string relative = fs::relative(entry->path(), work).generic_string();
            // directory_entry::is_symlink looks at the link itself. The iterator does not follow
            // links to folders, so a linked folder appears once as "-> target", and nothing
            // outside the working tree is read.
            if (entry->is_symlink()) {
                files[relative] = "-> " + fs::read_symlink(entry->path()).string();
            } else if (entry->is_regular_file()) {
                files[relative] = read_file(entry->path());
            }
        }
        return files;
    }
};

// An open plugin session on a repository, with libgit2 reading the runner's
// global configuration as git does.
class OpenRepository : public OpenedRepository {
public:
    OpenRepository(const GitRunner &git, const fs::path &work) : OpenedRepository(git, work)
    {
        // EXPECT rather than ASSERT: if _initialize fails, the failure is recorded and the test
        // still goes on to make the call.
        EXPECT_EQ(initialized().result, Value(true)) << "_initialize " << work;
    }

    // Every operation tested here takes exactly one path argument and gets it unchanged.
    CallOutcome call(std::string_view operation, const std::string &path) { return session().call(operation, path); }
};

// The report of a failed check of one of these operations, with libgit2's text.
OutputRecord failure(const std::string &message, std::string_view libgit2_text, const std::string &operation,
                     int line)
{
    // Builds "GitPlugin: <message>. <libgit2 text> in
    // kelvo-git-plugin/src/git_plugin:<operation>#L<line>". For example, ("Could not checkout
    // index", text, "_discard_file", 91) ends in "git_plugin:_discard_file#L91".
    return pushed_error("GitPlugin: " + message + ". " + std::string(libgit2_text) +
                        " in kelvo-git-plugin/src/git_plugin:" + operation + "#L" + std::to_string(line));
}

// ------------------------------------------------------------- one table of cases

struct FileCase {
    // The instantiation lambdas use it as the gtest parameter name. It must be unique within its
    // suite and made only of letters, digits and underscores.
    const char *name;
    // Runs on both twins right after git.init. It must build the same state both times, or the
    // comparisons fail before the operation matters.
    std::function<void(const Repository &)> build;
    const char *operation;
    // Passed to the plugin byte for byte, and to git only where git_equivalent repeats it.
    std::string path;
    // What git runs on the twin for the same change; empty where git leaves
    // everything as it was.
    std::vector<std::string> git_equivalent;
    // The plugin's repository afterwards, as short_status() gives it.
    Lines expected_status;
    // The errors that the operation shows; nothing else is shown.
    Lines expected_errors = {};

    // gtest prints the case by its name rather than by dumping the structure's bytes.
    friend void PrintTo(const FileCase &file_case, std::ostream *out) { *out << file_case.name; }
};

// The refusal of a path that names nothing, with nothing changed.
std::string names_nothing(const std::string &operation, const std::string &path)
{
    // The path is echoed inside quotes exactly as given, so each expected message has to be built
    // with the same path as the case.
    return "GitPlugin: " + operation + " was given the path \"" + path +
           "\", which names no file or folder inside the working tree, its index or HEAD. Nothing was changed.";
}

std::string empty_path(const std::string &operation)
{
    // An empty path gets its own message instead of the quoted-path one.
    return "GitPlugin: " + operation + " was given an empty path, which names no file. Nothing was changed.";
}

// A repository with a modified file and a file outside the working tree
// beside it, for the paths that name nothing inside.
void committed_file_and_outside(const Repository &repo)
{
    repo.write("f.txt", "1\n");
    repo.commit("first");
    repo.write("f.txt", "two\n");
    // The file lies beside the work folder and takes its name. For the plugin twin at ".../plugin"
    // it is ".../plugin-outside.txt", which "../plugin-outside.txt" really names. The refusal
    // therefore concerns a file that exists.
    write_file(repo.work.parent_path() / (repo.work.filename().string() + "-outside.txt"), "outside\n");
}

// Each operation refuses, with nothing changed, an empty path, a path that
// names nothing, and paths that lead out of the working tree.
std::vector<FileCase> paths_naming_nothing(const char *operation)
{
    const std::string op(operation);
    std::vector<FileCase> cases;
    const std::vector<std::pair<const char *, std::string>> paths = {
        {"Missing", "missing.txt"},
        {"InAMissingFolder", "gone/f.txt"},
        {"OutsideThroughTheParent", "../plugin-outside.txt"},
        {"OutsideThroughADotPart", "./../plugin-outside.txt"},
        {"Absolute", "/f.txt"},
        {"DotPart", "./f.txt"},
    };
    // Every refusal expects f.txt still as ".M" and no git command on the twin, so both twins must
    // end exactly as they were built.
    cases.push_back({"EmptyPath", committed_file_and_outside, operation, "", {}, {".M f.txt"}, {empty_path(op)}});
    for (const auto &[name, path] : paths) {
        // "./f.txt" and "/f.txt" are refused even though f.txt exists at the top of the working
        // tree.
        cases.push_back({name, committed_file_and_outside, operation, path, {}, {".M f.txt"}, {names_nothing(op, path)}});
    }
    return cases;
}

// Every edit in these fixtures changes the file's size: an edit of the same
// size within one tick of the file system's clock can pass a stat check as
// unchanged, for git and libgit2 alike.
void committed_file(const Repository &repo, const std::string &text = "1\n")
{
    // The sizes differ for each edit: "1\n" is 2 bytes, "two\n" is 4 and "three\n" is 6.
    repo.write("f.txt", text);
    // A second tracked file, so that cases can show the operation leaves a neighbour alone.
    repo.write("other.txt", "other\n");
    repo.commit("first");
}

std::vector<FileCase> staging_cases()
{
    return {
        {"ModifiedTrackedFile",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
         },
         "_stage_file", "f.txt", {"add", "--", "f.txt"}, {"M. f.txt"}},
        {"ModifiedAgainAfterStaging",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             // The index now holds "two" and the next write makes the working tree "three".
             // Staging again must replace the staged content, which leaves only "M.".
             repo.run({"add", "f.txt"});
             repo.write("f.txt", "three\n");
         },
         "_stage_file", "f.txt", {"add", "--", "f.txt"}, {"M. f.txt"}},
        {"UntrackedFile",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("new.txt", "new\n");
         },
         "_stage_file", "new.txt", {"add", "--", "new.txt"}, {"A. new.txt"}},
        {"UntrackedFileInAnUntrackedFolder",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("docs/deep/new.txt", "new\n");
             repo.write("docs/deep/other.txt", "other\n");
         },
         "_stage_file", "docs/deep/new.txt", {"add", "--", "docs/deep/new.txt"},
         {"A. docs/deep/new.txt", "?? docs/deep/other.txt"}},
        {"TrackedFileDeletedFromTheWorkingTree",
         [](const Repository &repo) {
             committed_file(repo);
             // Staging a deleted path removes its entry from the index, which status shows as
             // "D.".
             repo.remove("f.txt");
         },
         "_stage_file", "f.txt", {"add", "--", "f.txt"}, {"D. f.txt"}},
        {"IgnoredUntrackedFileStaysOut",
         [](const Repository &repo) {
             // Written before committed_file, so the ignore rule is in the first commit.
             // git_equivalent is empty, and the plugin must neither stage the file nor report
             // anything.
             repo.write(".gitignore", "*.log\n");
             committed_file(repo);
             repo.write("debug.log", "log\n");
         },
         "_stage_file", "debug.log", {}, {"!! debug.log"}},
        {"TrackedFileThatAnIgnoreRuleMatches",
         [](const Repository &repo) {
             // keep.log is tracked before the rule exists. A tracked file is staged even though
             // the rule matches it.
             repo.write("keep.log", "1\n");
             repo.commit("first");
             repo.write(".gitignore", "*.log\n");
             repo.commit("ignore logs");
             repo.write("keep.log", "two\n");
         },
         "_stage_file", "keep.log", {"add", "--", "keep.log"}, {"M. keep.log"}},
        {"GlobCharactersMatchOnlyThemselves",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("a*.txt", "star\n");
             repo.write("ab.txt", "b\n");
             repo.write("a?.txt", "question\n");
             repo.write("[a].txt", "brackets\n");
             // The twin runs git with --literal-pathspecs, so git too stages only the file named
             // a*.txt. Without it, ab.txt, a?.txt and a.txt would match the glob.
             repo.write("a.txt", "a\n");
         },
         "_stage_file", "a*.txt", {"--literal-pathspecs", "add", "--", "a*.txt"},
         {"A. a*.txt", "?? [a].txt", "?? a.txt", "?? a?.txt", "?? ab.txt"}},
        {"BracketsMatchOnlyThemselves",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("[a].txt", "brackets\n");
             repo.write("a.txt", "a\n");
         },
         "_stage_file", "[a].txt", {"--literal-pathspecs", "add", "--", "[a].txt"}, {"A. [a].txt", "?? a.txt"}},
        // Names that libgit2 would read as patterns matching far more.
        {"CommentCharacterMatchesOnlyItself",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("#notes.txt", "notes\n");
             repo.write("f.txt", "two\n");
             repo.write("new.txt", "new\n");
         },
         "_stage_file", "#notes.txt", {"--literal-pathspecs", "add", "--", "#notes.txt"},
         {"A. #notes.txt", ".M f.txt", "?? new.txt"}},
        {"BackslashMatchesOnlyItself",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("back\\slash.txt", "with\n");
             repo.write("backslash.txt", "without\n");
         },
         "_stage_file", "back\\slash.txt", {"--literal-pathspecs", "add", "--", "back\\slash.txt"},
         {"A. back\\slash.txt", "?? backslash.txt"}},
        {"FolderPathStagesTheFilesInside",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("docs/a.txt", "a\n");
             repo.write("docs/deep/b.txt", "b\n");
             // Shares the prefix "docs" but lies outside the folder, so it must stay untracked.
             repo.write("docs-other.txt", "other\n");
         },
         "_stage_file", "docs", {"--literal-pathspecs", "add", "--", "docs"},
         {"A. docs/a.txt", "A. docs/deep/b.txt", "?? docs-other.txt"}},
        {"NonAsciiPath",
         [](const Repository &repo) {
             // The folder and the file have non-ASCII names. The same bytes appear in the path
             // argument, the git command and the expected status, which -z prints unquoted.
             repo.write("\xC3\xA4rger/\xE6\x97\xA5\xE6\x9C\xAC.txt", "1\n");
             repo.commit("first");
             repo.write("\xC3\xA4rger/\xE6\x97\xA5\xE6\x9C\xAC.txt", "two\n");
         },
         "_stage_file", "\xC3\xA4rger/\xE6\x97\xA5\xE6\x9C\xAC.txt",
         {"add", "--", "\xC3\xA4rger/\xE6\x97\xA5\xE6\x9C\xAC.txt"}, {"M. \xC3\xA4rger/\xE6\x97\xA5\xE6\x9C\xAC.txt"}},
        {"PathThatNamesNothing",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
         },
         "_stage_file", "missing.txt", {}, {".M f.txt"}, {names_nothing("_stage_file", "missing.txt")}},
        {"RepositoryWithoutCommits",
         [](const Repository &repo) {
             // A repository without commits makes _initialize write its default files unless they
             // exist. Writing them first keeps the twins equal.
             repo.keep_default_files_out();
             repo.write("f.txt", "1\n");
         },
         "_stage_file", "f.txt", {"add", "--", "f.txt"}, {"A. f.txt", "?? .gitattributes", "?? .gitignore"}},
    };
}

std::vector<FileCase> unstaging_cases()
{
    return {
        {"ModifiedFileKeepsItsEdit",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             // The index holds "two". Resetting f.txt puts HEAD's "1" back in the index, and the
             // working tree keeps "two", which gives ".M".
             repo.run({"add", "f.txt"});
         },
         "_unstage_file", "f.txt", {"reset", "-q", "--", "f.txt"}, {".M f.txt"}},
        {"PartlyStagedFileKeepsItsNewestEdit",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             repo.run({"add", "f.txt"});
             // The working tree's "three" must survive; only the index goes back to HEAD.
             repo.write("f.txt", "three\n");
         },
         "_unstage_file", "f.txt", {"reset", "-q", "--", "f.txt"}, {".M f.txt"}},
        {"FileAddedSinceHeadBecomesUntracked",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("new.txt", "new\n");
             // new.txt has no entry in HEAD, so resetting it removes it from the index and leaves
             // the file untracked.
             repo.run({"add", "new.txt"});
         },
         "_unstage_file", "new.txt", {"reset", "-q", "--", "new.txt"}, {"?? new.txt"}},
        {"StagedDeletionReturnsToTheIndex",
         [](const Repository &repo) {
             committed_file(repo);
             // git rm removes both the index entry and the file. The reset restores only the index
             // entry, so status shows ".D".
             repo.run({"rm", "-q", "f.txt"});
         },
         "_unstage_file", "f.txt", {"reset", "-q", "--", "f.txt"}, {".D f.txt"}},
        {"OtherStagedFilesStayStaged",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             repo.write("other.txt", "changed\n");
             repo.run({"add", "f.txt", "other.txt"});
         },
         "_unstage_file", "f.txt", {"reset", "-q", "--", "f.txt"}, {".M f.txt", "M. other.txt"}},
        {"DetachedHeadIsTheStateToReturnTo",
         [](const Repository &repo) {
             committed_file(repo, "1\n");
             repo.write("f.txt", "two\n");
             repo.commit("second");
             // The detached HEAD has f.txt as "1" while the branch tip has "two". Unstaging must
             // take "1", or status would not be just ".M".
             repo.run({"checkout", "-q", "--detach", "HEAD~1"});
             repo.write("f.txt", "three\n");
             repo.run({"add", "f.txt"});
         },
         "_unstage_file", "f.txt", {"reset", "-q", "--", "f.txt"}, {".M f.txt"}},
        {"PathIsTakenLiterallyWhenResetToHead",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("a*.txt", "star\n");
             repo.write("ab.txt", "b\n");
             // ab.txt is staged too. Reading "a*.txt" as a glob would unstage it, but it must stay
             // "A.".
             repo.run({"add", "a*.txt", "ab.txt"});
         },
         "_unstage_file", "a*.txt", {"--literal-pathspecs", "reset", "-q", "--", "a*.txt"}, {"A. ab.txt", "?? a*.txt"}},
        {"WithoutCommitsThePathLeavesTheIndex",
         [](const Repository &repo) {
             repo.keep_default_files_out();
             repo.write("f.txt", "1\n");
             repo.write("g.txt", "g\n");
             // With no HEAD to reset to, git's equivalent is rm --cached. f.txt becomes untracked
             // and g.txt stays staged.
             repo.run({"add", "f.txt", "g.txt"});
         },
         "_unstage_file", "f.txt", {"rm", "-q", "--cached", "--", "f.txt"},
         {"A. g.txt", "?? .gitattributes", "?? .gitignore", "?? f.txt"}},
        {"WithoutCommitsThePathIsTakenLiterally",
         [](const Repository &repo) {
             repo.keep_default_files_out();
             repo.write("a*.txt", "star\n");
             repo.write("ab.txt", "b\n");
             repo.run({"add", "a*.txt", "ab.txt"});
         },
         "_unstage_file", "a*.txt", {"--literal-pathspecs", "rm", "-q", "--cached", "--", "a*.txt"},
         {"A. ab.txt", "?? .gitattributes", "?? .gitignore", "?? a*.txt"}},
        {"WithoutCommitsAPathOutsideTheIndex",
         [](const Repository &repo) {
             // absent.txt is in neither the index nor the working tree, so the call is refused and
             // f.txt stays staged.
             repo.keep_default_files_out();
             repo.write("f.txt", "1\n");
             repo.run({"add", "f.txt"});
         },
         "_unstage_file", "absent.txt", {}, {"A. f.txt", "?? .gitattributes", "?? .gitignore"},
         {names_nothing("_unstage_file", "absent.txt")}},
        {"WithoutCommitsOnANewlyNamedBranch",
         [](const Repository &repo) {
             repo.keep_default_files_out();
             // HEAD names a branch with a non-ASCII name that has no commit yet, so this case too
             // takes the road of a repository without commits.
             repo.run({"symbolic-ref", "HEAD", "refs/heads/\xC3\xBC-topic"});
             repo.write("f.txt", "1\n");
             repo.run({"add", "f.txt"});
         },
         "_unstage_file", "f.txt", {"rm", "-q", "--cached", "--", "f.txt"},
         {"?? .gitattributes", "?? .gitignore", "?? f.txt"}},
    };
}

std::vector<FileCase> discarding_cases()
{
    return {
        {"ModifiedFileTakesItsIndexContent",
         [](const Repository &repo) {
             committed_file(repo);
             // The index matches HEAD here, so copying its content over the edit leaves a clean
             // status.
             repo.write("f.txt", "two\n");
         },
         "_discard_file", "f.txt", {"checkout", "--", "f.txt"}, {}},
        {"StagedPartOfTheChangeRemains",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             repo.run({"add", "f.txt"});
             // The working tree gets the index's "two" while HEAD keeps "1", so only "M." is left.
             repo.write("f.txt", "three\n");
         },
         "_discard_file", "f.txt", {"checkout", "--", "f.txt"}, {"M. f.txt"}},
        {"DeletedFileComesBack",
         [](const Repository &repo) {
             committed_file(repo);
             repo.remove("f.txt");
         },
         "_discard_file", "f.txt", {"checkout", "--", "f.txt"}, {}},
        {"DeletedFileInAFolderComesBack",
         [](const Repository &repo) {
             repo.write("docs/deep/f.txt", "1\n");
             repo.commit("first");
             // The whole folder is gone, and discarding must create docs and docs/deep again to
             // write the file.
             fs::remove_all(repo.work / "docs");
         },
         "_discard_file", "docs/deep/f.txt", {"checkout", "--", "docs/deep/f.txt"}, {}},
        {"UntrackedFileIsLeftAlone",
         [](const Repository &repo) {
             committed_file(repo);
             // The path has no index entry to restore, so the file stays as it is and git's twin
             // runs nothing.
             repo.write("new.txt", "new\n");
         },
         "_discard_file", "new.txt", {}, {"?? new.txt"}},
        {"StagedNewFileTakesItsStagedContent",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("new.txt", "staged\n");
             repo.run({"add", "new.txt"});
             // The index content is "staged", so the working tree returns to it and the file stays
             // added.
             repo.write("new.txt", "edited since\n");
         },
         "_discard_file", "new.txt", {"checkout", "--", "new.txt"}, {"A. new.txt"}},
        {"StagedDeletionStays",
         [](const Repository &repo) {
             committed_file(repo);
             // The index has no entry for f.txt, so nothing is written and the staged deletion
             // stays.
             repo.run({"rm", "-q", "f.txt"});
         },
         "_discard_file", "f.txt", {}, {"D. f.txt"}},
        {"OtherChangedFilesKeepTheirEdits",
         [](const Repository &repo) {
             committed_file(repo);
             repo.write("f.txt", "two\n");
             repo.write("other.txt", "changed\n");
         },
         "_discard_file", "f.txt", {"checkout", "--", "f.txt"}, {".M other.txt"}},
        {"PathIsTakenLiterally",
         [](const Repository &repo) {
             repo.write("a*.txt", "star\n");
             repo.write("ab.txt", "b\n");
             repo.write("b.txt", "b\n");
             repo.commit("first");
             repo.write("a*.txt", "star changed\n");
             repo.write("ab.txt", "b changed\n");
             // All three files are edited. Only a*.txt may return to its committed content, while
             // ab.txt and b.txt keep their edits.
             repo.write("b.txt", "b changed\n");
         },
         "_discard_file", "a*.txt", {"--literal-pathspecs", "checkout", "--", "a*.txt"}, {".M ab.txt", ".M b.txt"}},
        {"NonAsciiPath",
         [](const Repository &repo) {
             repo.write("\xC3\xA9t\xC3\xA9.txt", "1\n");
             repo.commit("first");
             repo.write("\xC3\xA9t\xC3\xA9.txt", "two\n");
         },
         "_discard_file", "\xC3\xA9t\xC3\xA9.txt", {"checkout", "--", "\xC3\xA9t\xC3\xA9.txt"}, {}},
    };
}

class FileOperation : public testing::TestWithParam<FileCase> {};

TEST_P(FileOperation, ChangesTheRepositoryAsGitDoes)
{
    const FileCase &file_case = GetParam();
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository by_plugin{git, fixture / "plugin"};
    const Repository by_git{git, fixture / "git"};
    // The twins are built by the same steps, one after the other. They differ only in what runs
    // next: the plugin on one, git_equivalent on the other.
    for (const Repository *repo : {&by_plugin, &by_git}) {
        git.init(repo->work);
        file_case.build(*repo);
    }
    // An empty command means git leaves everything as it was, so the twin stays as built.
    if (!file_case.git_equivalent.empty()) {
        by_git.run(file_case.git_equivalent);
    }

    {
        // The inner scope ends the plugin session before the checks below read either repository.
        OpenRepository plugin(git, by_plugin.work);
        const CallOutcome outcome = plugin.call(file_case.operation, file_case.path);
        // Each operation returns nil, whether it changes something or refuses the path.
        EXPECT_TRUE(outcome.result.is_nil());
        EXPECT_EQ(texts_of(outcome.output, OutputType::error), file_case.expected_errors);
        // The count rules out records of any other type, so a case that expects no errors also
        // expects no output at all.
        EXPECT_EQ(outcome.output.size(), file_case.expected_errors.size());
    }

    // The expected status pins the outcome itself. The three comparisons that follow show that
    // git's own command would have left the same index, status and files.
    EXPECT_EQ(by_plugin.short_status(), file_case.expected_status);
    EXPECT_EQ(by_plugin.index_entries(), by_git.index_entries());
    EXPECT_EQ(by_plugin.full_status(), by_git.full_status());
    EXPECT_EQ(by_plugin.working_tree(), by_git.working_tree());
}

// Each suite turns one table into tests named after each case's name field.
INSTANTIATE_TEST_SUITE_P(Stage, FileOperation, testing::ValuesIn(staging_cases()),
                         [](const auto &case_info) { return std::string(case_info.param.name); });
INSTANTIATE_TEST_SUITE_P(Unstage, FileOperation, testing::ValuesIn(unstaging_cases()),
                         [](const auto &case_info) { return std::string(case_info.param.name); });
INSTANTIATE_TEST_SUITE_P(Discard, FileOperation, testing::ValuesIn(discarding_cases()),
                         [](const auto &case_info) { return std::string(case_info.param.name); });
INSTANTIATE_TEST_SUITE_P(StageNothing, FileOperation, testing::ValuesIn(paths_naming_nothing("_stage_file")),
                         [](const auto &case_info) { return std::string(case_info.param.name); });
INSTANTIATE_TEST_SUITE_P(UnstageNothing, FileOperation, testing::ValuesIn(paths_naming_nothing("_unstage_file")),
                         [](const auto &case_info) { return std::string(case_info.param.name); });
INSTANTIATE_TEST_SUITE_P(DiscardNothing, FileOperation, testing::ValuesIn(paths_naming_nothing("_discard_file")),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// ------------------------------------------------------------ literal names

// A name that libgit2 would read as a pattern, or trim, beside files that the
// pattern would match. Each file is committed, then staged in a second
// version and edited again in the working tree, so that it has three
// versions: the operation must change only its own files' versions.
struct LiteralNameCase {
    const char *name;
    std::string path;                    // what the editor passes
    std::vector<std::string> targets;    // the files it stands for
    std::vector<std::string> neighbours; // the files the pattern would match

    friend void PrintTo(const LiteralNameCase &named, std::ostream *out) { *out << named.name; }
};

// The three versions differ in content and in size (10, 15 and 30 bytes), so the index and the
// working tree show which one each file holds.
const std::string committed_version = "committed\n";
const std::string staged_version = "staged version\n";
const std::string working_version = "working version, edited again\n";

std::vector<LiteralNameCase> literal_name_cases()
{
    return {
        {"OpeningBracket", "a[1].txt", {"a[1].txt"}, {"a1.txt"}},
        {"ClosingBracket", "[]a].txt", {"[]a].txt"}, {"].txt", "a.txt"}},
        {"Star", "a*.txt", {"a*.txt"}, {"a.txt", "ab.txt"}},
        {"StarAlone", "*", {"*"}, {"f.txt"}},
        {"QuestionMark", "a?.txt", {"a?.txt"}, {"ab.txt"}},
        {"Backslash", "a\\b.txt", {"a\\b.txt"}, {"ab.txt"}},
        {"LeadingDash", "-n.txt", {"-n.txt"}, {"n.txt"}},
        {"LeadingExclamationMark", "!a.txt", {"!a.txt"}, {"b.txt"}},
        {"LeadingHash", "#a.txt", {"#a.txt"}, {"b.txt"}},
        {"TrailingSpace", "a.txt ", {"a.txt "}, {"a.txt"}},
        {"Spaces", " my file.txt", {" my file.txt"}, {"my file.txt"}},
        {"TrailingCarriageReturn", "cr\r", {"cr\r"}, {"cr"}},
        {"NonAscii", "\xC3\xA9?.txt", {"\xC3\xA9?.txt"}, {"\xC3\xA9x.txt"}},
        {"FolderWithBrackets", "[d]", {"[d]/x.txt", "[d]/deep/y.txt"}, {"d", "[d].txt"}},
    };
}

// Combined with all three operation names, so each name case runs once for staging, once for
// unstaging and once for discarding.
class LiteralName : public testing::TestWithParam<std::tuple<const char *, LiteralNameCase>> {};

TEST_P(LiteralName, ChangesOnlyTheNamedFiles)
{
    const auto &[operation, named] = GetParam();
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    std::vector<std::string> files = named.targets;
    files.insert(files.end(), named.neighbours.begin(), named.neighbours.end());
    for (const std::string &file : files) {
        repo.write(file, committed_version);
    }
    repo.commit("first");
    // --literal-pathspecs keeps the names from acting as patterns. "--" keeps "-n.txt" from being
    // read as an option.
    std::vector<std::string> add = {"--literal-pathspecs", "add", "--"};
    for (const std::string &file : files) {
        repo.write(file, staged_version);
        add.push_back(file);
    }
    repo.run(add);
    for (const std::string &file : files) {
        repo.write(file, working_version);
    }
    // Recorded so that the end can show none of the operations moves HEAD.
    const std::string head = repo.run({"rev-parse", "HEAD"});

    {
        OpenRepository plugin(git, repo.work);
        const CallOutcome outcome = plugin.call(operation, named.path);
        // A literal name that matches its own files needs no message, so the output must be empty.
        EXPECT_EQ(outcome.output, Records{});
    }

    std::map<std::string, std::string> staged;
    std::map<std::string, std::string> working;
    // Every file starts out expected to keep its staged version in the index and its working
    // version in the tree.
    for (const std::string &file : files) {
        staged[file] = staged_version;
        working[file] = working_version;
    }
    for (const std::string &file : named.targets) {
        const std::string_view op(operation);
        if (op == "_stage_file") {
            // Staging copies the working version into the index.
            staged[file] = working_version;
        } else if (op == "_unstage_file") {
            // Unstaging takes the committed version back into the index.
            staged[file] = committed_version;
        } else {
            // Discarding writes the staged version over the working one.
            working[file] = staged_version;
        }
    }
    EXPECT_EQ(repo.index_contents(), staged);
    EXPECT_EQ(repo.working_tree(), working);
    EXPECT_EQ(repo.run({"rev-parse", "HEAD"}), head);
}

INSTANTIATE_TEST_SUITE_P(Names, LiteralName,
                         testing::Combine(testing::Values("_stage_file", "_unstage_file", "_discard_file"),
                                          testing::ValuesIn(literal_name_cases())),
                         [](const auto &case_info) {
                             const std::string_view op = std::get<0>(case_info.param);
                             // For example, "_unstage_file" with the case "Star" gives the test
                             // name "UnstageStar".
                             const char *prefix = op == "_stage_file"     ? "Stage"
                                                  : op == "_unstage_file" ? "Unstage"
                                                                          : "Discard";
                             return std::string(prefix) + std::get<1>(case_info.param).name;
                         });

// ------------------------------------------------------------ symbolic links in the way

// A tracked file or folder replaced by a symbolic link to a place outside the
// working tree: discarding puts the tracked content back in place of the
// link, as `git checkout -- PATH` does, and nothing outside is written or
// removed.
struct LinkCase {
    const char *name;
    // When true, the link replaces sub, whatever path is discarded.
    bool folder_linked; // sub is the link; otherwise a.txt
    // "sub/b.txt" runs through the linked folder, while "sub" names the link itself.
    const char *path;

    friend void PrintTo(const LinkCase &link, std::ostream *out) { *out << link.name; }
};

class DiscardThroughSymbolicLink : public testing::TestWithParam<LinkCase> {};

// Every file below a folder, by relative path, with its content.
std::map<std::string, std::string> files_below(const fs::path &folder)
{
    // Only regular files count. The iterator does not follow links to folders.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

TEST_P(DiscardThroughSymbolicLink, ReplacesTheLinkAndLeavesTheOutsideAlone)
{
    const LinkCase &link = GetParam();
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const fs::path outside = fixture / "outside";
    // The outside files share names with the tracked ones but not their content, so a write
    // through a link would show in the snapshot.
    write_file(outside / "a.txt", "outside a\n");
    write_file(outside / "sub" / "b.txt", "outside b\n");
    const std::map<std::string, std::string> outside_before = files_below(outside);

    const Repository by_plugin{git, fixture / "plugin"};
    const Repository by_git{git, fixture / "git"};
    for (const Repository *repo : {&by_plugin, &by_git}) {
        git.init(repo->work);
        repo->write("a.txt", "a\n");
        repo->write("sub/b.txt", "b\n");
        repo->write("sub/c.txt", "c\n");
        repo->commit("first");
        if (link.folder_linked) {
            fs::remove_all(repo->work / "sub");
            // The link points to an absolute path in the fixture, so a write through it would land
            // in outside/sub.
            fs::create_directory_symlink(outside / "sub", repo->work / "sub");
        } else {
            fs::remove(repo->work / "a.txt");
            fs::create_symlink(outside / "a.txt", repo->work / "a.txt");
        }
    }
    // Run on the git twin only. Its result is the reference for the plugin twin below.
    by_git.run({"checkout", "--", link.path});

    {
        OpenRepository plugin(git, by_plugin.work);
        EXPECT_EQ(plugin.call("_discard_file", link.path).output, Records{});
    }

    // Nothing outside may be written or removed, whether by a write through the link or by
    // deleting what the link points to.
    EXPECT_EQ(files_below(outside), outside_before);
    // working_tree() records links as "-> target", so the comparison below would catch a link that
    // remained. This check names the exact path.
    EXPECT_FALSE(fs::is_symlink(by_plugin.work / (link.folder_linked ? "sub" : "a.txt")));
    EXPECT_EQ(by_plugin.working_tree(), by_git.working_tree());
    EXPECT_EQ(by_plugin.index_entries(), by_git.index_entries());
    EXPECT_EQ(by_plugin.full_status(), by_git.full_status());
}

INSTANTIATE_TEST_SUITE_P(Setups, DiscardThroughSymbolicLink,
                         testing::Values(LinkCase{"FileLinkedOutside", false, "a.txt"},
                                         LinkCase{"FileInAFolderLinkedOutside", true, "sub/b.txt"},
                                         LinkCase{"FolderLinkedOutside", true, "sub"}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// ------------------------------------------------------------ single scenarios

// A repository whose HEAD file is gone while it is open: HEAD's lookup
// answers "not found", which takes the road of a repository without commits.
TEST(UnstageFile, WithHeadMissingThePathLeavesTheIndexSilently)
{
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    committed_file(repo);
    repo.write("f.txt", "two\n");
    repo.run({"add", "f.txt"});
    // Saved so that the file can be put back afterwards, when git reads the repository for the
    // checks.
    const std::string head = read_file(repo.work / ".git" / "HEAD");

    {
        OpenRepository plugin(git, repo.work);
        // Removed only after the session is open, so _initialize still ran with HEAD in place.
        fs::remove(repo.work / ".git" / "HEAD");
        const CallOutcome outcome = plugin.call("_unstage_file", "f.txt");
        EXPECT_TRUE(outcome.result.is_nil());
        EXPECT_EQ(outcome.output, Records{});
    }

    write_file(repo.work / ".git" / "HEAD", head);
    // The call dropped f.txt from the index as it does without commits. With HEAD back, the file
    // shows as a staged deletion and as untracked.
    EXPECT_EQ(repo.short_status(), (Lines{"D. f.txt", "?? f.txt"}));
    EXPECT_EQ(read_file(repo.work / "f.txt"), "two\n");
}

// Another process holds the index lock: the step that writes the index fails,
// the index stays as it was, and the report carries that step's line.
struct LockedIndexCase {
    const char *name;
    // Chooses between the path through HEAD and the one for a repository without commits.
    bool with_commit;
    const char *operation;
    const char *message;
    // The source line that the report must name after "#L".
    int line;
    // The working tree afterwards: what libgit2 completed before the failure.
    const char *file_content;

    friend void PrintTo(const LockedIndexCase &locked, std::ostream *out) { *out << locked.name; }
};

class LockedIndex : public testing::TestWithParam<LockedIndexCase> {};

TEST_P(LockedIndex, ReportsTheWriteAndLeavesTheIndexAsItWas)
{
    const LockedIndexCase &locked = GetParam();
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    repo.keep_default_files_out();
    repo.write("f.txt", "1\n");
    // git commit is run directly, so only what add staged goes into the commit.
    repo.run({"add", "f.txt"});
    if (locked.with_commit) {
        repo.run({"commit", "-q", "-m", "first"});
    }
    repo.write("f.txt", "two\n");
    // Unstaging needs a staged edit to undo; for the other operations the edit stays in the
    // working tree only.
    if (std::string_view(locked.operation) == "_unstage_file") {
        repo.run({"add", "f.txt"});
    }
    const std::string index_before = repo.index_entries();

    {
        OpenRepository plugin(git, repo.work);
        // The lock appears only after the session is open, so _initialize is not affected by it.
        write_file(repo.work / ".git" / "index.lock", "");
        const CallOutcome outcome = plugin.call(locked.operation, "f.txt");
        EXPECT_TRUE(outcome.result.is_nil());
        EXPECT_EQ(outcome.output,
                  Records{failure(locked.message, locked_index_text, locked.operation, locked.line)});
        // Removed before the checks, so git reads the repository without the lock in place.
        fs::remove(repo.work / ".git" / "index.lock");
    }

    // The failed write must leave the index exactly as it was before the call.
    EXPECT_EQ(repo.index_entries(), index_before);
    EXPECT_EQ(read_file(repo.work / "f.txt"), locked.file_content);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LockedIndex,
    testing::Values(
        LockedIndexCase{"StageWrite", true, "_stage_file", "Could not write changes to disk", 162, "two\n"},
        LockedIndexCase{"UnstageReset", true, "_unstage_file", "Could not reset f.txt to state at HEAD", 176, "two\n"},
        LockedIndexCase{"UnstageWithoutCommitsWrite", false, "_unstage_file", "Could not write changes to disk", 185,
                        "two\n"},
        // The lock is taken before any file is written: the edits stay.
        LockedIndexCase{"DiscardCheckout", true, "_discard_file", "Could not checkout index", 91, "two\n"}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// An index file that libgit2 cannot read: the first step of each operation
// that opens the index reports it, with the operation's own line.
struct UnreadableIndexCase {
    const char *name;
    bool with_commit;
    const char *operation;
    const char *message;
    int line;

    friend void PrintTo(const UnreadableIndexCase &unreadable, std::ostream *out) { *out << unreadable.name; }
};

class UnreadableIndex : public testing::TestWithParam<UnreadableIndexCase> {};

TEST_P(UnreadableIndex, ReportsTheFirstStepThatReadsIt)
{
    const UnreadableIndexCase &unreadable = GetParam();
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    repo.keep_default_files_out();
    repo.write("f.txt", "1\n");
    if (unreadable.with_commit) {
        repo.commit("first");
    }
    repo.write("f.txt", "two\n");
    // The signature of an index, then a version that no git ever wrote.
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded NUL bytes. Built from a plain char
    // pointer, it would end at the first NUL.
    const std::string garbage = "DIRC\0\0\0\x63 an index of no known version\n"s;

    // Opened before the index is spoiled, so _initialize reads a good one.
    OpenRepository plugin(git, repo.work);
    write_file(repo.work / ".git" / "index", garbage);
    const CallOutcome outcome = plugin.call(unreadable.operation, "f.txt");

    EXPECT_TRUE(outcome.result.is_nil());
    // ASSERT stops the test before output[0] would be read from an empty vector.
    ASSERT_EQ(outcome.output.size(), 1U);
    // Only the two ends are pinned. The error code and libgit2's detail text between them are not
    // checked.
    const std::string prefix = std::string("GitPlugin: ") + unreadable.message + ". Error -1: ";
    const std::string suffix = std::string(" in kelvo-git-plugin/src/git_plugin:") + unreadable.operation + "#L" +
                               std::to_string(unreadable.line);
    EXPECT_TRUE(outcome.output[0].text.starts_with(prefix)) << outcome.output[0].text;
    EXPECT_TRUE(outcome.output[0].text.ends_with(suffix)) << outcome.output[0].text;
    // The garbage is still there byte for byte, so the operation wrote no index over it.
    EXPECT_EQ(read_file(repo.work / ".git" / "index"), garbage);
    EXPECT_EQ(read_file(repo.work / "f.txt"), "two\n");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UnreadableIndex,
    testing::Values(
        UnreadableIndexCase{"StageIndex", true, "_stage_file", "Could not get repository index", 160},
        UnreadableIndexCase{"UnstageWithoutCommitsIndex", false, "_unstage_file", "Could not get repository index",
                            183},
        UnreadableIndexCase{"DiscardCheckout", true, "_discard_file", "Could not checkout index", 91}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

TEST(UnstageFile, ReportsAHeadThatCannotBeRead)
{
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    committed_file(repo);
    repo.write("f.txt", "two\n");
    repo.run({"add", "f.txt"});
    const std::string index_before = repo.index_entries();

    OpenRepository plugin(git, repo.work);
    // Overwrites the branch file. The expected text names refs/heads/main, so the test relies on
    // git.init making main the current branch.
    write_file(repo.work / ".git" / "refs" / "heads" / "main", "not an object id\n");
    const CallOutcome outcome = plugin.call("_unstage_file", "f.txt");

    EXPECT_EQ(outcome.output, Records{failure("Could not find repository HEAD",
                                              "Error -1: corrupted loose reference file: refs/heads/main",
                                              "_unstage_file", 171)});
    // The failure comes before any index write, so the index keeps the staged edit.
    EXPECT_EQ(repo.index_entries(), index_before);
}

TEST(UnstageFile, ReportsAHeadThatNamesNoCommit)
{
    GitRunner git;
    TempDir fixture("kelvo-staging");
    const Repository repo{git, fixture / "repository"};
    git.init(repo.work);
    committed_file(repo);
    repo.write("f.txt", "two\n");
    repo.run({"add", "f.txt"});
    const std::string index_before = repo.index_entries();
    // The id of a blob, not a commit. rev-parse ends its output with a newline.
    const std::string blob = repo.run({"rev-parse", "HEAD:other.txt"});

    OpenRepository plugin(git, repo.work);
    // HEAD now holds a bare id that names that blob instead of a branch.
    write_file(repo.work / ".git" / "HEAD", blob);
    const CallOutcome outcome = plugin.call("_unstage_file", "f.txt");

    // The report quotes the id without the newline, so it is cut at the first one.
    const std::string blob_id = blob.substr(0, blob.find('\n'));
    EXPECT_EQ(outcome.output,
              Records{failure("Could not peel HEAD reference",
                              "Error -12: the git_object of id '" + blob_id +
                                  "' can not be successfully peeled into a commit (git_object_t=1).",
                              "_unstage_file", 175)});
    EXPECT_EQ(repo.index_entries(), index_before);
}

// After an _initialize that started libgit2 but opened no repository, libgit2
// refuses the absent repository in the first step of each operation.
TEST(FileOperationsWithoutARepository, ReportTheirFirstStep)
{
    TempDir fixture("kelvo-staging");
    const fs::path not_a_folder = fixture / "a-file";
    // A file, not a folder, so _initialize cannot open a repository there.
    write_file(not_a_folder, "not a folder\n");
    PluginSession session;
    ASSERT_EQ(session.call("_initialize", not_a_folder.string()).result, Value(false));

    // Staging and unstaging share this text; discarding reports a text of its own.
    const std::string invalid = "Error -1: invalid argument: 'repo'";
    EXPECT_EQ(session.call("_stage_file", "f.txt").output,
              Records{failure("Could not get repository index", invalid, "_stage_file", 160)});
    EXPECT_EQ(session.call("_unstage_file", "f.txt").output,
              Records{failure("Could not find repository HEAD", invalid, "_unstage_file", 171)});
    EXPECT_EQ(session.call("_discard_file", "f.txt").output,
              Records{failure("Could not checkout index",
                              "Error -1: must provide either repository or index to checkout", "_discard_file", 91)});
    // Shutting down still succeeds after the three refusals.
    EXPECT_EQ(session.call("_shut_down").result, Value(true));
}

} // namespace
