// _initialize and _shut_down as the editor calls them: finding or creating
// the repository, the default .gitignore and .gitattributes, the temporary CA
// bundle, and libgit2's start count. Every fixture repository is made by the
// git command line in a fresh temporary folder.
#include "git_runner.h"
#include "plugin_session.h"
#include "temp_dir.h"
#include "test_status_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::located_error;
using kelvo::test::located_warning;
using kelvo::test::PluginSession;
using kelvo::test::printed;
using kelvo::test::read_file;
using kelvo::test::SessionOptions;
using kelvo::test::TempDir;
using kelvo::test::texts_of;
using kelvo::test::warned;
using kelvo::test::write_file;
using Records = std::vector<OutputRecord>;

constexpr const char *source_file = "kelvo-git-plugin/src/git_plugin";

const std::string default_gitignore = "# Kelvo 4+ specific ignores\n"
                                      ".kelvo/\n";

const std::string default_gitattributes =
    "# Set the default behavior, in case people don't have core.autocrlf set.\n"
    "* text=auto\n"
    "\n"
    "# Explicitly declare text files you want to always be normalized and converted\n"
    "# to native line endings on checkout.\n"
    "*.cpp text\n"
    "*.c text\n"
    "*.h text\n"
    "*.kx text\n"
    "*.cs text\n"
    "\n"
    "# Declare files that will always have CRLF line endings on checkout.\n"
    "*.sln text eol=crlf\n"
    "\n"
    "# Denote all files that are truly binary and should not be modified.\n"
    "*.png binary\n"
    "*.jpg binary\n";

const std::string not_started_text =
    "GitPlugin: _shut_down was called while libgit2 is not started, before _initialize or after _shut_down. "
    "Initialize the plugin with the project folder first.";

const OutputRecord ca_loaded = printed("GitPlugin: Loaded system CA certificates");
const OutputRecord no_repository_above = warned("Could not find any higher level repositories.");

// Repositories that discovery found are named as libgit2 resolved them.
OutputRecord found_at(const std::string &repository)
{
    return printed("Found a repository at " + PluginSession::resolved_path_text(repository) + ".");
}
OutputRecord selected_found(const std::string &repository)
{
    return printed("Selected repository path: " + PluginSession::resolved_path_text(repository) + ".");
}

OutputRecord selected(const std::string &repository)
{
    return printed("Selected repository path: " + repository + ".");
}

// The repository directory as libgit2 names it: with a separator at the end.
std::string git_dir_of(const fs::path &work_tree) { return (work_tree / ".git").string() + "/"; }

bool is_there(const fs::path &path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// What the editor's folder holds after a call: no CA bundle may be left there.
std::vector<std::string> left_in_editor_folder(PluginSession &session)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(session.project_dir() / ".kelvo")) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class Initialize : public testing::Test {
protected:
    void TearDown() override
    {
        if (!session_) {
            return;
        }
        EXPECT_EQ(left_in_editor_folder(*session_), std::vector<std::string>{}) << "the CA bundle was left behind";
        // As the editor does before it frees the object: every start of
        // libgit2 is ended, or its global state would be lost when the plugin
        // is unloaded. The guard refuses once none is left.
        for (int start = 0; start < 4; ++start) {
            const CallOutcome outcome = session_->call("_shut_down");
            if (outcome.result == Value(true) ||
                texts_of(outcome.output, OutputType::error) == std::vector<std::string>{not_started_text}) {
                break;
            }
        }
    }

    PluginSession &session(SessionOptions options = {})
    {
        session_.emplace(std::move(options));
        return *session_;
    }

    GitRunner git;
    TempDir fixture{"kelvo-initialize"};

private:
    std::optional<PluginSession> session_;
};

// ---------------------------------------------------------------- finding the repository

struct InsideCase {
    const char *name;
    const char *project; // relative to the work tree

    friend void PrintTo(const InsideCase &inside, std::ostream *out) { *out << inside.name; }
};

class InitializeInsideRepository : public Initialize, public testing::WithParamInterface<InsideCase> {};

TEST_P(InitializeInsideRepository, FindsItAndWritesNoDefaultFiles)
{
    const fs::path work_tree = fixture / "repository";
    git.init(work_tree);
    write_file(work_tree / "README.md", "read me\n");
    git.commit_all(work_tree, "first");
    const fs::path project = work_tree / GetParam().project;
    fs::create_directories(project);

    PluginSession &editor = session();
    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    const std::string repository = git_dir_of(work_tree);
    EXPECT_EQ(outcome.output, (Records{found_at(repository), selected_found(repository), ca_loaded}));
    for (const fs::path &folder : {work_tree, project}) {
        EXPECT_FALSE(is_there(folder / ".gitignore")) << folder;
        EXPECT_FALSE(is_there(folder / ".gitattributes")) << folder;
    }
    if (std::string(GetParam().project) != ".") {
        EXPECT_FALSE(is_there(project / ".git")) << "a second repository was made under the project folder";
    }
    EXPECT_EQ(git(work_tree, {"status", "--porcelain"}), "");
}

INSTANTIATE_TEST_SUITE_P(Projects, InitializeInsideRepository,
                         testing::Values(InsideCase{"WorkTree", "."}, InsideCase{"Subfolder", "game"},
                                         InsideCase{"DeepSubfolder", "game/levels/one"}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

TEST_F(Initialize, OutsideAnyRepositoryCreatesOneWithBothDefaultFiles)
{
    PluginSession &editor = session();
    const fs::path project = editor.project_dir();
    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    EXPECT_EQ(outcome.output, (Records{no_repository_above, selected(project.string()), ca_loaded}));
    EXPECT_TRUE(fs::is_directory(project / ".git"));
    EXPECT_EQ(read_file(project / ".gitignore"), default_gitignore);
    EXPECT_EQ(read_file(project / ".gitattributes"), default_gitattributes);
    EXPECT_EQ(default_gitignore.size(), 36U);
    EXPECT_EQ(default_gitattributes.size(), 438U);
    // The new repository's branch is unborn, and the editor's own folder is
    // ignored by the default .gitignore.
    EXPECT_EQ(git.try_run(project, {"rev-parse", "--verify", "-q", "HEAD"}).exit_code, 1);
    EXPECT_EQ(git(project, {"status", "--porcelain", "--untracked-files=all"}),
              "?? .gitattributes\n?? .gitignore\n");
}

// A repository above the project folder that has no commit yet: the default
// files go into its working tree, where a commit can take them, never into
// its .git folder or the project folder.
TEST_F(Initialize, FoundRepositoryWithoutCommitsGetsTheDefaultFilesInItsWorkTree)
{
    const fs::path work_tree = fixture / "repository";
    git.init(work_tree);
    const fs::path project = work_tree / "game";
    fs::create_directories(project);

    const CallOutcome outcome = session().call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    const std::string repository = git_dir_of(work_tree);
    EXPECT_EQ(outcome.output, (Records{found_at(repository), selected_found(repository), ca_loaded}));
    EXPECT_EQ(read_file(work_tree / ".gitignore"), default_gitignore);
    EXPECT_EQ(read_file(work_tree / ".gitattributes"), default_gitattributes);
    for (const fs::path &folder : {work_tree / ".git", project}) {
        EXPECT_FALSE(is_there(folder / ".gitignore")) << folder;
        EXPECT_FALSE(is_there(folder / ".gitattributes")) << folder;
    }
}

// A bare repository has no working tree to hold the default files: none are
// written, neither in it nor in what opening it leaves there.
TEST_F(Initialize, FoundBareRepositoryGetsNoDefaultFiles)
{
    const fs::path bare = fixture / "shared.git";
    git(fixture.path(), {"init", "-q", "--bare", bare.string()});

    const CallOutcome outcome = session().call("_initialize", bare.string());

    EXPECT_EQ(outcome.result, Value(true));
    const std::string repository = bare.string() + "/";
    EXPECT_EQ(outcome.output, (Records{found_at(repository), selected_found(repository), ca_loaded}));
    for (const fs::path &folder : {bare, bare / ".git"}) {
        EXPECT_FALSE(is_there(folder / ".gitignore")) << folder;
        EXPECT_FALSE(is_there(folder / ".gitattributes")) << folder;
    }
    EXPECT_FALSE(is_there(bare / ".git")) << "a new repository was made inside the bare one";
}

// A project in a linked worktree or in a submodule belongs to that checkout.
// Discovery names a repository directory that is not a folder called .git
// (.git/worktrees/<name>/, .git/modules/<name>/): it is reopened there, no
// empty repository is made inside it, and the checkout's own changes are
// listed.
struct CheckoutCase {
    const char *name;
    // Makes the checkout beside `main_tree` (which has one commit) and
    // answers its work tree and the repository directory discovery finds.
    std::pair<fs::path, std::string> (*make)(const GitRunner &git, const fs::path &main_tree);

    friend void PrintTo(const CheckoutCase &checkout, std::ostream *out) { *out << checkout.name; }
};

class InitializeInCheckout : public Initialize, public testing::WithParamInterface<CheckoutCase> {};

TEST_P(InitializeInCheckout, ReopensItsRepositoryAndListsItsChanges)
{
    const fs::path main_tree = fixture / "main";
    git.init(main_tree);
    write_file(main_tree / "README.md", "read me\n");
    git.commit_all(main_tree, "first");
    const auto [work_tree, repository] = GetParam().make(git, main_tree);
    write_file(work_tree / "note.txt", "a note\n");

    PluginSession &editor = session();
    const CallOutcome opened = editor.call("_initialize", work_tree.string());

    EXPECT_EQ(opened.result, Value(true));
    EXPECT_EQ(opened.output, (Records{found_at(repository), selected_found(repository), ca_loaded}));
    EXPECT_FALSE(is_there(fs::path(repository) / ".git")) << "a new repository was made inside " << repository;
    EXPECT_EQ(kelvo::test::status_records(editor.call("_get_modified_files_data").result),
              (std::vector<kelvo::test::StatusRecord>{{"note.txt", kelvo::test::added, kelvo::test::unstaged}}));
}

INSTANTIATE_TEST_SUITE_P(
    Checkouts, InitializeInCheckout,
    testing::Values(
        CheckoutCase{"LinkedWorktree",
                     [](const GitRunner &git, const fs::path &main_tree) {
                         const fs::path work_tree = main_tree.parent_path() / "feature";
                         git(main_tree, {"worktree", "add", "-q", "-b", "feature", work_tree.string()});
                         return std::pair{work_tree, (main_tree / ".git" / "worktrees" / "feature").string() + "/"};
                     }},
        CheckoutCase{"Submodule",
                     [](const GitRunner &git, const fs::path &main_tree) {
                         const fs::path super = main_tree.parent_path() / "super";
                         git.init(super);
                         git(super, {"-c", "protocol.file.allow=always", "submodule", "add", "-q",
                                     main_tree.string(), "library"});
                         git.commit_all(super, "add the library");
                         return std::pair{super / "library", (super / ".git" / "modules" / "library").string() + "/"};
                     }}),
    [](const auto &case_info) { return std::string(case_info.param.name); });

// ---------------------------------------------------------------- the default files

struct ExistingFileCase {
    const char *name;
    const char *kept;    // the file that is there before, with text of its own
    const char *written; // the file that is missing and gets its default text

    friend void PrintTo(const ExistingFileCase &existing, std::ostream *out) { *out << existing.name; }
};

class InitializeKeepsExistingFile : public Initialize, public testing::WithParamInterface<ExistingFileCase> {};

TEST_P(InitializeKeepsExistingFile, AndWritesTheMissingOne)
{
    const std::string own_text = "# the project's own\r\nbuild/\n";
    PluginSession &editor = session();
    const fs::path project = editor.project_dir();
    write_file(project / GetParam().kept, own_text);

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    EXPECT_EQ(outcome.output, (Records{no_repository_above, selected(project.string()), ca_loaded}));
    EXPECT_EQ(read_file(project / GetParam().kept), own_text);
    const std::string written = GetParam().written;
    EXPECT_EQ(read_file(project / written), written == ".gitignore" ? default_gitignore : default_gitattributes);
}

INSTANTIATE_TEST_SUITE_P(Files, InitializeKeepsExistingFile,
                         testing::Values(ExistingFileCase{"Gitignore", ".gitignore", ".gitattributes"},
                                         ExistingFileCase{"Gitattributes", ".gitattributes", ".gitignore"}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// A folder where a default file would go cannot be opened as a file. The
// report names its line; the .gitattributes file is not tried after a failed
// .gitignore; _initialize goes on to the CA bundle and answers true.
TEST_F(Initialize, GitignoreThatCannotBeOpenedStopsTheDefaultFilesOnly)
{
    PluginSession &editor = session();
    const fs::path project = editor.project_dir();
    fs::create_directories(project / ".gitignore");

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    EXPECT_EQ(outcome.output,
              (Records{no_repository_above, selected(project.string()),
                       located_error("Condition \"file.is_null()\" is true.", "create_gitignore_and_gitattributes",
                                     source_file, 192),
                       ca_loaded}));
    EXPECT_TRUE(fs::is_directory(project / ".gitignore"));
    EXPECT_FALSE(is_there(project / ".gitattributes"));
}

TEST_F(Initialize, GitattributesThatCannotBeOpenedIsReportedAfterTheGitignore)
{
    PluginSession &editor = session();
    const fs::path project = editor.project_dir();
    fs::create_directories(project / ".gitattributes");

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    EXPECT_EQ(outcome.output,
              (Records{no_repository_above, selected(project.string()),
                       located_error("Condition \"file.is_null()\" is true.", "create_gitignore_and_gitattributes",
                                     source_file, 200),
                       ca_loaded}));
    EXPECT_EQ(read_file(project / ".gitignore"), default_gitignore);
}

// ---------------------------------------------------------------- the CA bundle

// The editor's folder is a file here, so the bundle cannot be created in it:
// _initialize answers false with nothing of its own to say, and the
// repository it opened stays open for the operations that follow.
TEST_F(Initialize, BundleThatCannotBeOpenedAnswersFalseWithTheRepositoryOpen)
{
    PluginSession &editor = session();
    const fs::path project = editor.project_dir();
    const fs::path editor_folder = project / ".kelvo";
    fs::remove_all(editor_folder);
    write_file(editor_folder, "not a folder\n");

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(false));
    EXPECT_EQ(outcome.output, (Records{no_repository_above, selected(project.string())}));
    EXPECT_EQ(read_file(editor_folder), "not a folder\n");

    const CallOutcome status = editor.call("_get_modified_files_data");
    EXPECT_EQ(status.output, Records{});
    using kelvo::test::StatusRecord;
    EXPECT_EQ(kelvo::test::status_records(status.result),
              (std::vector<StatusRecord>{{".gitattributes", kelvo::test::added, kelvo::test::unstaged},
                                         {".gitignore", kelvo::test::added, kelvo::test::unstaged},
                                         {".kelvo", kelvo::test::added, kelvo::test::unstaged}}));

    // Put the folder back, so that the check for a bundle left behind can look.
    fs::remove(editor_folder);
    fs::create_directory(editor_folder);
}

// libgit2 cannot read certificates out of this text. The bundle is removed
// all the same, the error names its absolute path, built from the editor's
// folder and 16 hexadecimal digits of entropy, and _initialize answers true.
TEST_F(Initialize, CertificatesThatLibgit2RefusesAreReportedWithTheBundlePath)
{
    const fs::path certificates = fixture / "not-certificates.pem";
    write_file(certificates, "these are no certificates\n");
    SessionOptions options;
    options.editor.ca_file = certificates;
    PluginSession &editor = session(std::move(options));
    const fs::path project = editor.project_dir();

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(true));
    ASSERT_EQ(outcome.output.size(), 3U);
    EXPECT_EQ(outcome.output[0], no_repository_above);
    EXPECT_EQ(outcome.output[1], selected(project.string()));
    const OutputRecord &failure = outcome.output[2];
    EXPECT_EQ(failure.type, OutputType::error);
    ASSERT_TRUE(failure.location.has_value());
    EXPECT_EQ(*failure.location, (kelvo::host::SourceLocation{"_initialize", source_file, 718}));
    const std::regex expected("GitPlugin: Failed to load CA bundle: " +
                              PluginSession::resolved_path_text(project / ".kelvo") +
                              "/git-cas[0-9a-f]{16}\\.crt, error: -1");
    EXPECT_TRUE(std::regex_match(failure.text, expected)) << failure.text;
}

// Each call names its bundle afresh from the editor's entropy.
TEST_F(Initialize, EachCallNamesItsBundleFromFreshEntropy)
{
    const fs::path certificates = fixture / "not-certificates.pem";
    write_file(certificates, "these are no certificates\n");
    SessionOptions options;
    options.editor.ca_file = certificates;
    PluginSession &editor = session(std::move(options));

    std::vector<std::string> names;
    for (int call = 0; call < 2; ++call) {
        const CallOutcome outcome = editor.call("_initialize", editor.project_dir().string());
        ASSERT_FALSE(outcome.output.empty());
        names.push_back(outcome.output.back().text);
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(editor.call("_shut_down").result, Value(false));
    EXPECT_EQ(editor.call("_shut_down").result, Value(true));
}

// ---------------------------------------------------------------- libgit2's start count

TEST_F(Initialize, TwoStartsNeedTwoShutDownsAndOnlyTheLastAnswersTrue)
{
    PluginSession &editor = session();
    const std::string project = editor.project_dir().string();

    const CallOutcome first = editor.call("_initialize", project);
    EXPECT_EQ(first.result, Value(true));
    EXPECT_EQ(first.output, (Records{no_repository_above, selected(project), ca_loaded}));

    // The second call finds the repository the first one made.
    const CallOutcome second = editor.call("_initialize", project);
    EXPECT_EQ(second.result, Value(true));
    const std::string repository = git_dir_of(project);
    EXPECT_EQ(second.output,
              (Records{located_warning("Multiple libgit2 instances are running", "_initialize", source_file, 682),
                       found_at(repository), selected_found(repository), ca_loaded}));

    // One start is still open after the first shut-down: libgit2 answers 1,
    // which is reported with whatever libgit2 last recorded.
    const CallOutcome not_last = editor.call("_shut_down");
    EXPECT_EQ(not_last.result, Value(false));
    ASSERT_EQ(not_last.output.size(), 1U);
    const OutputRecord &report = not_last.output[0];
    EXPECT_EQ(report.type, OutputType::error);
    EXPECT_FALSE(report.location.has_value());
    EXPECT_TRUE(report.text.starts_with("GitPlugin: Could not shutdown Git Plugin. Error 1: ")) << report.text;
    EXPECT_TRUE(report.text.ends_with(" in kelvo-git-plugin/src/git_plugin:_shut_down#L728")) << report.text;

    const CallOutcome last = editor.call("_shut_down");
    EXPECT_EQ(last.result, Value(true));
    EXPECT_EQ(last.output, Records{});

    // No start of this object's is left: the status listing refuses without
    // reaching libgit2.
    const CallOutcome after = editor.call("_get_modified_files_data");
    ASSERT_EQ(after.output.size(), 1U);
    EXPECT_EQ(after.output[0].type, OutputType::error);
    EXPECT_TRUE(after.output[0].text.find("libgit2 is not started") != std::string::npos) << after.output[0].text;
}

TEST_F(Initialize, EmptyPathStartsNothing)
{
    PluginSession &editor = session();

    const CallOutcome refused = editor.call("_initialize", "");
    EXPECT_EQ(refused.result, Value(false));
    EXPECT_EQ(refused.output, (Records{located_error("Condition \"project_path == \"\"\" is true. Returning: false",
                                                     "_initialize", source_file, 678)}));

    // libgit2 was not started: the next call is a first start, without the
    // warning, and one shut-down ends it.
    const std::string project = editor.project_dir().string();
    const CallOutcome opened = editor.call("_initialize", project);
    EXPECT_EQ(opened.result, Value(true));
    EXPECT_EQ(opened.output, (Records{no_repository_above, selected(project), ca_loaded}));
    const CallOutcome closed = editor.call("_shut_down");
    EXPECT_EQ(closed.result, Value(true));
    EXPECT_EQ(closed.output, Records{});
}

// A project path that names a file: libgit2 cannot make a repository there.
// The start is counted (one shut-down balances it), no repository is open,
// and the status listing reports libgit2's refusal with its own line.
TEST_F(Initialize, RepositoryThatCannotBeMadeAnswersFalseAndLeavesNoneOpen)
{
    PluginSession &editor = session();
    const fs::path project = fixture / "a-file";
    write_file(project, "not a folder\n");

    const CallOutcome outcome = editor.call("_initialize", project.string());

    EXPECT_EQ(outcome.result, Value(false));
    ASSERT_EQ(outcome.output.size(), 3U);
    EXPECT_EQ(outcome.output[0], no_repository_above);
    EXPECT_EQ(outcome.output[1], selected(project.string()));
    EXPECT_TRUE(outcome.output[2].text.starts_with("GitPlugin: Could not initialize repository. Error "))
        << outcome.output[2].text;
    EXPECT_TRUE(outcome.output[2].text.ends_with(" in kelvo-git-plugin/src/git_plugin:_initialize#L698"))
        << outcome.output[2].text;

    const CallOutcome status = editor.call("_get_modified_files_data");
    EXPECT_EQ(kelvo::test::status_records(status.result), std::vector<kelvo::test::StatusRecord>{});
    ASSERT_EQ(status.output.size(), 1U);
    EXPECT_TRUE(status.output[0].text.starts_with("GitPlugin: Could not get status information from repository. "))
        << status.output[0].text;
    EXPECT_TRUE(status.output[0].text.ends_with(" in kelvo-git-plugin/src/git_plugin:_get_modified_files_data#L231"))
        << status.output[0].text;

    EXPECT_EQ(editor.call("_shut_down").result, Value(true));
}

} // namespace
