// The command-line contract end to end: kelvo-host --jsonl on the built plugin.
#include "git_runner.h"
#include "plugin_session.h"
#include "process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using kelvo::test::GitRunner;
using kelvo::test::PluginSession;
using kelvo::test::ProcessOptions;
using kelvo::test::ProcessResult;
using kelvo::test::TempDir;
using nlohmann::json;

std::vector<json> json_lines(const std::string &text)
{
    std::vector<json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

ProcessResult run_host(const TempDir &project, const std::string &input)
{
    return kelvo::test::run_process({PluginSession::host_program_path().string(), "--library",
                                     PluginSession::plugin_path().string(), "--project", project.path().string(),
                                     "--jsonl"},
                                    ProcessOptions{.working_directory = project.path(), .environment = {}, .input = input});
}

TEST(HostProgram, AnswersGetVcsNameWithGit)
{
    TempDir project("kelvo-project");
    const ProcessResult run = run_host(project, R"({"call": "_get_vcs_name", "args": []})"
                                                "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 1U) << run.out;
    EXPECT_EQ(lines[0]["result"], "Git");
    EXPECT_EQ(lines[0]["output"], json::array());
}

TEST(HostProgram, ShowsTheGuardsRefusalAsOutput)
{
    TempDir project("kelvo-project");
    const ProcessResult run = run_host(project, R"({"call": "_get_diff", "args": ["HEAD", 4294967297]})"
                                                "\n"
                                                R"({"call": "_get_vcs_name", "args": []})"
                                                "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    EXPECT_EQ(lines[0]["result"], json::array());
    ASSERT_EQ(lines[0]["output"].size(), 1U);
    EXPECT_EQ(lines[0]["output"][0]["type"], "error");
    EXPECT_EQ(lines[1]["result"], "Git");
}

// kelvo-host log shows each commit's time as its author saw it: the clock
// time in the commit's own zone, with the zone's offset.
TEST(HostProgram, LogShowsEachCommitsTimeInItsOwnZone)
{
    struct Case {
        const char *git_date;
        const char *shown;
    };
    // Oldest first; the log lists them newest first.
    const std::vector<Case> cases{
        {"@31536000 +0000", "1971-01-01 00:00:00 +0000"},
        {"@1709164800 +0545", "2024-02-29 05:45:00 +0545"},
        {"@1714564800 -0530", "2024-05-01 06:30:00 -0530"},
        {"@1714564800 +0200", "2024-05-01 14:00:00 +0200"},
        {"@1714608000 -0100", "2024-05-01 23:00:00 -0100"},
    };
    TempDir project("kelvo-project");
    GitRunner git;
    git.init(project.path());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        kelvo::test::write_file(project.path() / "file.txt", std::to_string(i) + "\n");
        git.set_date(cases[i].git_date);
        git.commit_all(project.path(), "commit " + std::to_string(i));
    }

    const ProcessResult run = kelvo::test::run_process(
        {PluginSession::host_program_path().string(), "--library", PluginSession::plugin_path().string(),
         "--project", project.path().string(), "log", "-n", std::to_string(cases.size())},
        ProcessOptions{.working_directory = project.path(), .environment = {}, .input = {}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Date:   ")) {
            shown.push_back(line.substr(8));
        }
    }
    std::vector<std::string> expected;
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        expected.emplace_back(it->shown);
    }
    EXPECT_EQ(shown, expected) << run.out;
}

} // namespace
