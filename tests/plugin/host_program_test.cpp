// The command-line contract end to end: kelvo-host --jsonl on the built plugin.
#include "plugin_session.h"
#include "process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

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

} // namespace
