// GitPlugin's operations as the editor calls them through the adapters:
// _get_vcs_name, _set_credentials, the guard that keeps libgit2 from being
// called while it is not started, and the adapters' conversions.
#include "plugin_session.h"

#include <gtest/gtest.h>

#include <kelvo_host/operations.hpp>

#include <array>
#include <cstring>

namespace {

using kelvo::host::Array;
using kelvo::host::OutputRecord;
using kelvo::host::Value;
using kelvo::test::CallOutcome;
using kelvo::test::PluginSession;
using kelvo::test::pushed_error;

// The provider's own words for an operation called while libgit2 is not
// started.
OutputRecord not_started(const std::string &operation)
{
    return pushed_error("GitPlugin: " + operation +
                        " was called while libgit2 is not started, before _initialize or after _shut_down. "
                        "Initialize the plugin with the project folder first.");
}

Value empty_array_of(KXVariantType type)
{
    Array array;
    array.set_typed(type);
    return Value(array);
}

struct GuardedCall {
    std::string operation;
    std::vector<Value> arguments;
    Value failure_result;
};

// Every operation that reaches libgit2, with arguments of the right kinds and
// the failure result it must answer.
std::vector<GuardedCall> guarded_calls()
{
    const Value no_result;
    const Value dictionaries = empty_array_of(KX_VARIANT_TYPE_DICTIONARY);
    const Value strings = empty_array_of(KX_VARIANT_TYPE_STRING);
    const Value path = Value::text("file.txt");
    const Value remote = Value::text("origin");
    return {
        {"_get_modified_files_data", {}, dictionaries},
        {"_stage_file", {path}, no_result},
        {"_unstage_file", {path}, no_result},
        {"_discard_file", {path}, no_result},
        {"_commit", {Value::text("message")}, no_result},
        {"_get_diff", {Value::text("HEAD"), Value(0)}, dictionaries},
        {"_shut_down", {}, Value(false)},
        {"_get_previous_commits", {Value(10)}, dictionaries},
        {"_get_branch_list", {}, strings},
        {"_get_remotes", {}, strings},
        {"_create_branch", {Value::text("topic")}, no_result},
        {"_remove_branch", {Value::text("topic")}, no_result},
        {"_create_remote", {remote, Value::text("https://example.invalid/repo.git")}, no_result},
        {"_remove_remote", {remote}, no_result},
        {"_get_current_branch_name", {}, Value::text("")},
        {"_checkout_branch", {Value::text("main")}, Value(false)},
        {"_pull", {remote}, no_result},
        {"_push", {remote, Value(false)}, no_result},
        {"_fetch", {remote}, no_result},
        {"_get_line_diff", {path, Value::text("text\n")}, dictionaries},
    };
}

// Element types are part of the result: compare them as well as the values.
void expect_same_result(const Value &actual, const Value &expected, const std::string &operation)
{
    EXPECT_EQ(actual, expected) << operation;
    if (expected.is<Array>() && actual.is<Array>()) {
        EXPECT_EQ(actual.as<Array>().element_type(), expected.as<Array>().element_type()) << operation;
    }
}

TEST(GitPluginGuard, EveryOperationThatReachesLibgit2RefusesBeforeInitialize)
{
    PluginSession session;
    for (const GuardedCall &call : guarded_calls()) {
        const CallOutcome outcome = session.call_with(call.operation, call.arguments);
        expect_same_result(outcome.result, call.failure_result, call.operation);
        EXPECT_EQ(outcome.output, std::vector<OutputRecord>{not_started(call.operation)}) << call.operation;
    }
}

TEST(GitPluginGuard, ShutDownWithoutAStartOfItsOwnAnswersFalseEveryTime)
{
    PluginSession session;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CallOutcome outcome = session.call("_shut_down");
        EXPECT_EQ(outcome.result, Value(false));
        EXPECT_EQ(outcome.output, std::vector<OutputRecord>{not_started("_shut_down")});
    }
}

TEST(GitPluginGuard, TheGuardIsPerObject)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session;
    kelvo::host::Instance second = session.editor().create_instance("GitPlugin");
    EXPECT_EQ(second.call("_get_branch_list", {}), empty_array_of(KX_VARIANT_TYPE_STRING));
    EXPECT_EQ(session.take_output(), std::vector<OutputRecord>{not_started("_get_branch_list")});
    EXPECT_EQ(session.call("_get_remotes").output, std::vector<OutputRecord>{not_started("_get_remotes")});
}

TEST(GitPluginVcsName, AnswersGitInEveryState)
{
    PluginSession session;
    const auto expect_git = [&session](const char *state) {
        const CallOutcome outcome = session.call("_get_vcs_name");
        EXPECT_EQ(outcome.result, Value::text("Git")) << state;
        EXPECT_TRUE(outcome.output.empty()) << state;
    };
    expect_git("new object");
    session.call("_get_modified_files_data");
    expect_git("after a refused operation");
    session.call("_initialize", "");
    expect_git("after an _initialize with an empty path");
    session.call("_shut_down");
    expect_git("after _shut_down");
    session.call("_set_credentials", "user", "secret", "a.pub", "a", "phrase");
    expect_git("after _set_credentials");
    if (PluginSession::in_process()) { // a host program makes its one object once
        session.plugin().recreate();
        expect_git("after the editor recreated the object");
    }
}

TEST(GitPluginCredentials, TakesFiveStringsSilently)
{
    PluginSession session;
    for (const char *value : {"", "value"}) {
        const CallOutcome outcome = session.call("_set_credentials", value, value, value, value, value);
        EXPECT_TRUE(outcome.result.is_nil());
        EXPECT_TRUE(outcome.output.empty());
    }
}

// The adapters' conversions on GitPlugin itself. Where an operation is still a
// slot, what shows now is that the converted call arrives (the refusal names
// it) and answers its result kind; the operations' own tests show the values
// once they use them (the area of _get_diff, the force flag of _push, the
// order of _create_remote's and _get_line_diff's strings).
TEST(GitPluginAdapters, AcceptTheEditorsRawArgumentForms)
{
    PluginSession session;
    struct RawCall {
        std::string operation;
        std::vector<Value> arguments;
    };
    const std::vector<RawCall> calls = {
        {"_get_diff", {Value::text("HEAD"), Value(std::int64_t{4294967297})}},
        {"_get_previous_commits", {Value(std::int64_t{-1})}},
        {"_push", {Value::text("origin"), Value(std::int64_t{2})}}, // the raw byte 2: true
        {"_create_remote", {Value::text("origin"), Value::text("https://example.invalid/repo.git")}},
        {"_get_line_diff", {Value::text("file.txt"), Value::text("line\n")}},
    };
    for (const RawCall &call : calls) {
        const CallOutcome outcome = session.call_with(call.operation, call.arguments);
        EXPECT_EQ(outcome.output, std::vector<OutputRecord>{not_started(call.operation)}) << call.operation;
    }
}

// The boolean operations write exactly one byte, 0 or 1, and nothing past it.
TEST(GitPluginAdapters, BooleanResultsAreOneByte)
{
    KELVO_NEEDS_EDITOR_IN_PROCESS();
    PluginSession session;
    const kelvo::host::String path = kelvo::host::String::from_utf8(session.project_dir().string());
    const kelvo::host::String branch = kelvo::host::String::from_utf8("main");
    const KXConstTypePtr path_argument[] = {&path};
    const KXConstTypePtr branch_argument[] = {&branch};
    struct BooleanCall {
        const char *operation;
        const KXConstTypePtr *arguments;
    };
    for (const BooleanCall &call : {BooleanCall{"_initialize", path_argument}, BooleanCall{"_shut_down", nullptr},
                                    BooleanCall{"_checkout_branch", branch_argument}, BooleanCall{"_shut_down", nullptr}}) {
        std::array<std::uint8_t, 8> result;
        result.fill(0xA5);
        session.plugin().call_raw(call.operation, call.arguments, result.data());
        EXPECT_TRUE(result[0] == 0 || result[0] == 1) << call.operation << " wrote " << int{result[0]};
        for (std::size_t i = 1; i < result.size(); ++i) {
            EXPECT_EQ(result[i], 0xA5) << call.operation << " wrote byte " << i;
        }
    }
    session.take_output();
}

} // namespace
