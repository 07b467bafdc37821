// The kelvo-host program end to end: the JSON-lines mode, one subcommand,
// and its option errors, run as a separate process on the test extension.
#include "support/editor_fixture.hpp"
#include "support/program_run.hpp"

#include <kelvo_host/value.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace {

using kelvo::host::test::host_program_path;
using kelvo::host::test::ProgramResult;
using kelvo::host::test::run_program;
using kelvo::host::test::TempFolder;
using kelvo::host::test::test_extension_path;
using nlohmann::ordered_json;

// The text is split with getline, so a trailing newline adds no empty last line. For example,
// "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Each test gets its own temporary project folder, which is created before run_host builds a
// command naming it.
class ProgramTest : public testing::Test {
protected:
    // kelvo-host on the test extension's TestVCS class.
    ProgramResult run_host(std::vector<std::string> arguments, const std::string &input = {},
                           const std::map<std::string, std::string> &environment = {}) {
        // The fixed options come first and the test's arguments are appended after them, so a
        // subcommand and its options end the command line.
        std::vector<std::string> command{host_program_path().string(),
                                         "--library",
                                         test_extension_path().string(),
                                         "--entry",
                                         "test_extension_init",
                                         "--class",
                                         "TestVCS",
                                         "--project",
                                         project_.path().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run_program(command, input, environment);
    }

    TempFolder project_{"kelvo-host-project"};
};

// The input has nine lines, one of them blank. Eight answers are expected, so the blank line gets
// none, while every other line, valid or not, gets exactly one JSON answer in its own order.
TEST_F(ProgramTest, JsonLinesAnswerEachLineAndGoOnAfterBadOnes) {
    const std::string input = R"({"call": "_get_vcs_name"}
this is not JSON
{"call": "_no_such_operation", "args": []}
{"call": "_get_diff", "args": ["x", 4294967297]}
{"args": []}
{"call": "_push", "args": ["origin", "yes"]}

{"call": "_push", "args": ["origin", true]}
{"call": "_initialize", "args": ["accept"]}
)";
    const ProgramResult result = run_host({"--jsonl"}, input);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const auto lines = lines_of(result.out);
    // This is an ASSERT because the checks below index answers 0 to 7.
    ASSERT_EQ(lines.size(), 8U) << result.out;
    std::vector<ordered_json> answers;
    for (const auto &line : lines) {
        answers.push_back(ordered_json::parse(line));
    }

    EXPECT_EQ(answers[0], ordered_json::parse(R"({"result": "TestVCS", "output": []})"))
        << "nothing was called before the first line: no _set_credentials, no _initialize";

    EXPECT_TRUE(contains(answers[1].value("error", ""), "not valid JSON")) << lines[1];
    EXPECT_TRUE(contains(answers[2].value("error", ""), "_no_such_operation")) << lines[2];

    // 4294967297 is 2^32 + 1. Keeping its low 32 bits leaves 1, which is the value the adapter
    // printed.
    EXPECT_EQ(answers[3]["output"], ordered_json::parse(R"([{"type": "print", "text": "_get_diff|x|1"}])"))
        << "the 64-bit integer reached the adapter, which kept its low 32 bits";
    EXPECT_EQ(answers[3]["result"][0]["hunks"][0]["lines"][0]["content"], "+added");

    // A line without "call" gets an error rather than ending the run.
    EXPECT_TRUE(contains(answers[4].value("error", ""), "names no operation")) << lines[4];
    EXPECT_TRUE(contains(answers[5].value("error", ""), "Argument 2 of _push must be a boolean")) << lines[5];
    // This is the same _push call as the refused one two lines up, now with a real boolean. It
    // runs, which shows that the earlier errors left the run going.
    EXPECT_EQ(answers[6], ordered_json::parse(R"({"result": null, "output": [{"type": "print", "text": "_push|origin|force"}]})"));
    EXPECT_EQ(answers[7], ordered_json::parse(
                              R"({"result": true, "output": [{"type": "print", "text": "_initialize|accept"}]})"));
}

// Lines nested far deeper than an argument may be get the usual error answer,
// and the run goes on; an argument at the bound gets as far as its type check.
TEST_F(ProgramTest, JsonLinesNestedTooDeepAreAnsweredWithAnError) {
    // The lambda wraps "1" in `levels` openings and closings. For example, ("[", "]", 2) gives
    // [[1]], so the line becomes {"call": "_commit", "args": [[[1]]]}. The args array itself is
    // not counted among the levels.
    const auto call_with_argument = [](const std::string &opening, const std::string &closing, std::size_t levels) {
        std::string argument;
        for (std::size_t level = 0; level < levels; ++level) {
            argument += opening;
        }
        argument += "1";
        for (std::size_t level = 0; level < levels; ++level) {
            argument += closing;
        }
        return R"({"call": "_commit", "args": [)" + argument + "]}\n";
    };
    const std::size_t bound = kelvo::host::Value::max_json_depth;
    // There are five lines: 100,000 levels of arrays, 100,000 of objects, one level past the
    // bound, exactly the bound, and a plain call that shows the run still answers.
    const std::string input = call_with_argument("[", "]", 100'000) + call_with_argument(R"({"k": )", "}", 100'000) +
                              call_with_argument("[", "]", bound + 1) + call_with_argument("[", "]", bound) +
                              R"({"call": "_get_vcs_name"})" + "\n";
    const ProgramResult result = run_host({"--jsonl"}, input);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 5U) << result.err;

    const std::string too_deep = "nested deeper than " + std::to_string(bound) + " levels";
    // The first three lines are refused before any call reaches the extension, so each has an
    // empty output list.
    for (std::size_t index = 0; index < 3; ++index) {
        const ordered_json answer = ordered_json::parse(lines[index]);
        EXPECT_TRUE(contains(answer.value("error", ""), too_deep)) << lines[index];
        EXPECT_EQ(answer["output"], ordered_json::array());
    }
    const ordered_json at_bound = ordered_json::parse(lines[3]);
    // At the bound the argument converts, and it is refused only because _commit takes a string.
    EXPECT_TRUE(contains(at_bound.value("error", ""), "Argument 1 of _commit must be a string")) << lines[3];
    EXPECT_EQ(ordered_json::parse(lines[4]), ordered_json::parse(R"({"result": "TestVCS", "output": []})"));
}

TEST_F(ProgramTest, ASubcommandSendsCredentialsFromOptionsAndEnvironmentThenInitializes) {
    const ProgramResult result = run_host({"--username", "user", "--ssh-public-key", "/k.pub", "--ssh-private-key",
                                           "/k", "status"},
                                          {}, {{"KELVO_GIT_PASSWORD", "pass"}, {"KELVO_GIT_PASSPHRASE", "phrase"}});
    const auto out = lines_of(result.out);
    // What the extension printed while it loaded comes first.
    const auto credentials = std::find(out.begin(), out.end(), "_set_credentials|user|pass|/k.pub|/k|phrase");
    ASSERT_NE(credentials, out.end()) << result.out << result.err;
    ASSERT_NE(credentials + 1, out.end());
    // _initialize comes right after _set_credentials and gets the canonical project path, not the
    // path as given.
    EXPECT_EQ(*(credentials + 1), "_initialize|" + std::filesystem::canonical(project_.path()).string());
    // TestVCS accepts only the project "accept", so the operation is not run.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(contains(result.err, "could not open the project folder")) << result.err;
    // The status operation was never reached, so the call it would make is absent from the output.
    EXPECT_EQ(std::find(out.begin(), out.end(), "_get_modified_files_data"), out.end());
    EXPECT_EQ(out.back(), "_shut_down") << "the run shuts the provider down whatever happened";
}

// `name` becomes the suffix of the instance's test name, and `error_mentions` must appear
// somewhere in standard error.
struct OptionErrorCase {
    const char *name;
    std::vector<std::string> arguments;
    int exit_code;
    const char *error_mentions;
};

class OptionErrors : public testing::TestWithParam<OptionErrorCase> {};

TEST_P(OptionErrors, AreClearWithAUsageAndANonZeroExit) {
    const TempFolder project("kelvo-host-project");
    // No --library, --entry or --class is given. These cases fail at the options, except
    // missing_library, which names a library of its own.
    std::vector<std::string> command{host_program_path().string(), "--project", project.path().string()};
    command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const ProgramResult result = run_program(command);
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
    EXPECT_TRUE(contains(result.err, GetParam().error_mentions)) << result.err;
    EXPECT_TRUE(contains(result.err, "Usage: kelvo-host")) << result.err;
    // Errors and the usage text go only to standard error.
    EXPECT_TRUE(result.out.empty()) << result.out;
}

// The name lambda labels each instance by its case, for example
// Table/OptionErrors.AreClearWithAUsageAndANonZeroExit/unknown_option.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionErrors,
    testing::Values(OptionErrorCase{"unknown_option", {"--bogus", "status"}, 2, "--bogus"},
                    OptionErrorCase{"password_on_the_command_line", {"--password", "secret", "status"}, 2,
                                    "--password"},
                    OptionErrorCase{"neither_jsonl_nor_command", {}, 2, "either --jsonl or one command"},
                    OptionErrorCase{"both_jsonl_and_command", {"--jsonl", "status"}, 2, "either --jsonl or one command"},
                    OptionErrorCase{"missing_argument", {"commit"}, 2, "MESSAGE"},
                    OptionErrorCase{"unknown_area", {"diff", "--area", "elsewhere", "x"}, 2, "elsewhere"},
                    OptionErrorCase{"missing_library", {"--library", "/nonexistent/libplugin.so", "status"}, 3,
                                    "Cannot load the library \"/nonexistent/libplugin.so\""}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(ProgramEntry, AMissingEntryIsAClearErrorWithANonZeroExit) {
    const TempFolder project("kelvo-host-project");
    const ProgramResult result =
        run_program({host_program_path().string(), "--project", project.path().string(), "--library",
                     test_extension_path().string(), "--entry", "no_such_entry", "--jsonl"});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(contains(result.err, "has no entry function \"no_such_entry\"")) << result.err;
}

} // namespace
