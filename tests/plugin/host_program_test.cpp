// The command-line contract end to end: kelvo-host --jsonl on the built plugin.
#include "git_runner.h"
#include "host_program_connection.h"
#include "plugin_session.h"
#include "process.h"
#include "scoped_environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using kelvo::host::Array;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::GitRunner;
using kelvo::test::HostProgramConnection;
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

// Runs the host on the project with --jsonl and the project as working directory, feeding `input`
// as standard input, where each line is one call.
ProcessResult run_host(const TempDir &project, const std::string &input)
{
    std::vector<std::string> argv = PluginSession::host_command();
    argv.insert(argv.end(), {"--project", project.path().string(), "--jsonl"});
    return kelvo::test::run_process(argv, ProcessOptions{.working_directory = project.path(), .environment = {}, .input = input});
}

TEST(HostProgram, AnswersGetVcsNameWithGit)
{
    TempDir project("kelvo-project");
    const ProcessResult run = run_host(project, R"({"call": "_get_vcs_name", "args": []})"
                                                "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // One call gives exactly one output line; the empty output array shows that nothing was
    // displayed alongside the result.
    const std::vector<json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 1U) << run.out;
    EXPECT_EQ(lines[0]["result"], "Git");
    EXPECT_EQ(lines[0]["output"], json::array());
}

TEST(HostProgram, ShowsTheGuardsRefusalAsOutput)
{
    TempDir project("kelvo-project");
    // The guard refuses the first call; the second call checks that the host keeps reading and
    // answering after a refusal, one output line per input line.
    const ProcessResult run = run_host(project, R"({"call": "_get_diff", "args": ["HEAD", 4294967297]})"
                                                "\n"
                                                R"({"call": "_get_vcs_name", "args": []})"
                                                "\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    // A refused call still answers normally, with an empty array as its result and its error as an
    // output record rather than as a failed exit code.
    EXPECT_EQ(lines[0]["result"], json::array());
    ASSERT_EQ(lines[0]["output"].size(), 1U);
    EXPECT_EQ(lines[0]["output"][0]["type"], "error");
    EXPECT_EQ(lines[1]["result"], "Git");
}

// kelvo-host log shows each commit's time as its author saw it: the clock
// time in the commit's own zone, with the zone's offset.
TEST(HostProgram, LogShowsEachCommitsTimeInItsOwnZone)
{
    // Each case pairs git's raw date (seconds since the epoch plus a zone) with the Date line the
    // log must print; for example, the same instant 1714564800 shows as 06:30:00 at -0530 and as
    // 14:00:00 at +0200.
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
    // Each commit rewrites file.txt with its own index, so commit_all always has a change to
    // record, and the date is set before that commit.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        kelvo::test::write_file(project.path() / "file.txt", std::to_string(i) + "\n");
        git.set_date(cases[i].git_date);
        git.commit_all(project.path(), "commit " + std::to_string(i));
    }

    std::vector<std::string> argv = PluginSession::host_command();
    // Passing -n equal to the number of commits asks for all of them, so each case appears in the
    // log.
    argv.insert(argv.end(), {"--project", project.path().string(), "log", "-n", std::to_string(cases.size())});
    const ProcessResult run = kelvo::test::run_process(
        argv,
        ProcessOptions{.working_directory = project.path(), .environment = {}, .input = {}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Only lines starting with "Date:   " are kept, with that eight-character prefix cut off
        // by substr(8).
        if (line.starts_with("Date:   ")) {
            shown.push_back(line.substr(8));
        }
    }
    std::vector<std::string> expected;
    // The log lists commits newest first, so the expected dates are the cases in reverse order.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        expected.emplace_back(it->shown);
    }
    EXPECT_EQ(shown, expected) << run.out;
}

// The session back end that drives a host program, against the editor in
// this process: the same calls on the same repository answer the same values,
// with the same element types, and show the same records, located ones
// included. Skipped when the sessions drive a host program themselves.
TEST(HostProgramSession, AnswersAndShowsWhatTheEditorInProcessDoes)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    GitRunner git;
    TempDir project("kelvo-project");
    git.init(project.path());
    kelvo::test::write_file(project / "a.txt", "one\ntwo\n");
    git.commit_all(project.path(), "first");
    // Adding a remote gives _get_remotes an entry to list.
    git(project.path(), {"remote", "add", "origin", "https://example.invalid/repo.git"});
    // After the commit, a.txt is modified and new.txt is untracked, so the modified-files, diff
    // and line-diff calls see changes.
    kelvo::test::write_file(project / "a.txt", "one\n2\n");
    kelvo::test::write_file(project / "new.txt", "new\n");

    struct Call {
        std::string operation;
        std::vector<Value> arguments;
    };
    const Value path = Value::text(project.path().string());
    // Nothing here changes the repository, so both back ends see the same one.
    const std::vector<Call> calls = {
        {"_get_vcs_name", {}},
        {"_get_branch_list", {}}, // refused before _initialize: a pushed error
        {"_initialize", {Value::text("")}}, // refused with a located error
        {"_initialize", {path}},
        {"_get_modified_files_data", {}},
        {"_get_diff", {Value::text("a.txt"), Value(2)}},
        {"_get_previous_commits", {Value(5)}},
        {"_get_branch_list", {}},
        {"_get_remotes", {}},
        {"_get_current_branch_name", {}},
        {"_get_line_diff", {Value::text("a.txt"), Value::text("one\nthree\n")}},
        {"_checkout_branch", {Value::text("no-such-branch")}},
        {"_remove_branch", {Value::text("no-such-branch")}},
        {"_shut_down", {}},
    };

    // HOME stays pointed at the runner's home for the rest of the test, so both the in-process
    // session and the host program see the same one.
    const kelvo::test::ScopedEnvironment home("HOME", git.home().string());
    std::vector<CallOutcome> in_process;
    {
        // The session lives in an inner block, so it ends, after its _shut_down call, before the
        // host program is started on the same repository.
        PluginSession session({.editor = {.project_dir = project.path()}});
        for (const Call &call : calls) {
            in_process.push_back(session.call_with(call.operation, call.arguments));
        }
    }
    // The host program loads the built plugin through --library and runs in the project folder.
    HostProgramConnection program({PluginSession::host_program_path().string(), "--library",
                                   PluginSession::plugin_path().string()},
                                  project.path(), {});
    bool located_seen = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const CallOutcome answered = program.call(calls[i].operation, calls[i].arguments);
        const std::string &operation = calls[i].operation;
        // Value, type and array element type are compared separately, so an answer that matches in
        // value but differs in its typing still fails.
        EXPECT_EQ(answered.result, in_process[i].result) << operation;
        EXPECT_EQ(answered.result.type(), in_process[i].result.type()) << operation;
        if (answered.result.is<Array>() && in_process[i].result.is<Array>()) {
            EXPECT_EQ(answered.result.as<Array>().element_type(), in_process[i].result.as<Array>().element_type())
                << operation;
        }
        EXPECT_EQ(answered.output, in_process[i].output) << operation;
        // The check records whether any answer carried a location, since otherwise the comparison
        // of located records would have gone unexercised.
        for (const kelvo::host::OutputRecord &record : answered.output) {
            located_seen = located_seen || record.location.has_value();
        }
    }
    EXPECT_TRUE(located_seen) << "no call showed a located record, so their form went unchecked";
    // The connection throws CallError for an operation name the plugin does not have, instead of
    // returning an outcome.
    EXPECT_THROW((void)program.call("_get_diffs", {}), kelvo::host::CallError);
}

} // namespace
