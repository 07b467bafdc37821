// `kelvo-host status` end to end: the program opens the project folder
// through _initialize, lists the changes and shuts down, as a user runs it.
#include "git_runner.h"
#include "plugin_session.h"
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvo::test::GitRunner;
using kelvo::test::PluginSession;
using kelvo::test::ProcessOptions;
using kelvo::test::ProcessResult;
using kelvo::test::TempDir;
using kelvo::test::write_file;

// getline drops each newline, and a final newline adds no empty line.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A listed file's area, kind of change and path, as the program prints them
// in columns.
std::vector<std::string> columns_of(const std::string &line)
{
    // Splitting is at whitespace, so a path holding a space would break into several columns; the
    // tests' paths have none.
    std::vector<std::string> columns;
    std::istringstream stream(line);
    for (std::string column; stream >> column;) {
        columns.push_back(column);
    }
    return columns;
}

ProcessResult run_host(const GitRunner &git, const fs::path &project, const std::vector<std::string> &command)
{
    // The host command comes first, then the project option, then the subcommand.
    std::vector<std::string> argv = PluginSession::host_command();
    argv.insert(argv.end(), {"--project", project.string()});
    argv.insert(argv.end(), command.begin(), command.end());
    // The plugin reads git's global configuration under HOME: the runner's.
    std::vector<std::string> environment = kelvo::test::current_environment();
    // The inherited HOME is removed before the runner's is added, so the child sees a single HOME
    // entry.
    std::erase_if(environment, [](const std::string &entry) { return entry.starts_with("HOME="); });
    environment.push_back("HOME=" + git.home().string());
    return kelvo::test::run_process(argv, ProcessOptions{.working_directory = project, .environment = environment, .input = {}});
}

TEST(HostProgramStatus, NewFolderBecomesARepositoryAndListsItsFiles)
{
    GitRunner git;
    TempDir project("kelvo-host-status");
    write_file(project / "main.kx", "extends Node\n");
    write_file(project / "levels" / "one.kx", "extends Level\n");

    // The project has files but no repository yet.
    const ProcessResult run = run_host(git, project.path(), {"status"});

    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // With no repository above the folder, the program reports this on standard error and, as the
    // later checks show, makes one in the folder.
    EXPECT_NE(run.err.find("Could not find any higher level repositories."), std::string::npos) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // Six lines: the selected path, the certificate message and the four files.
    ASSERT_EQ(lines.size(), 6U) << run.out;
    // The host makes the project folder absolute in its own form.
    EXPECT_EQ(lines[0], "Selected repository path: " + PluginSession::resolved_path_text(project.path()) + ".");
    EXPECT_EQ(lines[1], "GitPlugin: Loaded system CA certificates");
    const std::vector<std::vector<std::string>> listed = {columns_of(lines[2]), columns_of(lines[3]),
                                                          columns_of(lines[4]), columns_of(lines[5])};
    // .gitattributes and .gitignore were not written by the test, so the program made them. All
    // four are listed as new in the unstaged area, in path order.
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{{"unstaged", "new", ".gitattributes"},
                                                             {"unstaged", "new", ".gitignore"},
                                                             {"unstaged", "new", "levels/one.kx"},
                                                             {"unstaged", "new", "main.kx"}}));

    // The repository is there for git too, with the same files untracked and
    // the editor's folder ignored.
    EXPECT_TRUE(fs::is_directory(project / ".git"));
    // git itself must see the same four files untracked.
    EXPECT_EQ(git(project.path(), {"status", "--porcelain", "--untracked-files=all"}),
              "?? .gitattributes\n?? .gitignore\n?? levels/one.kx\n?? main.kx\n");
}

TEST(HostProgramStatus, SecondRunFindsTheRepositoryAndShowsStagedFiles)
{
    GitRunner git;
    TempDir project("kelvo-host-status");
    write_file(project / "main.kx", "extends Node\n");
    // The first run makes the repository; its output is checked by the test above.
    ASSERT_EQ(run_host(git, project.path(), {"status"}).exit_code, 0);
    // Staging with git itself means the second run must read an index that git wrote.
    git(project.path(), {"add", "main.kx"});

    const ProcessResult run = run_host(git, project.path(), {"status"});

    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // The program prints the found repository as the .git folder with a trailing slash, so the
    // expected text is built the same way.
    const std::string repository = (project / ".git").string() + "/";
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 6U) << run.out;
    // Now the program finds the repository and reports it, instead of saying on standard error
    // that none was found.
    EXPECT_EQ(lines[0], "Found a repository at " + PluginSession::resolved_path_text(repository) + ".");
    EXPECT_EQ(lines[1], "Selected repository path: " + PluginSession::resolved_path_text(repository) + ".");
    EXPECT_EQ(lines[2], "GitPlugin: Loaded system CA certificates");
    EXPECT_EQ(columns_of(lines[3]), (std::vector<std::string>{"unstaged", "new", ".gitattributes"}));
    EXPECT_EQ(columns_of(lines[4]), (std::vector<std::string>{"unstaged", "new", ".gitignore"}));
    // Only main.kx moves to the staged area; the two files the first run made stay untracked.
    EXPECT_EQ(columns_of(lines[5]), (std::vector<std::string>{"staged", "new", "main.kx"}));
}

} // namespace
