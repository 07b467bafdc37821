// The call adapters: the editor's get-virtual lookup, and the conversions of
// arguments and results between the editor's values and the operations'.
#include "extension_session.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kelvo::bindings_test {
namespace {

using host::Value;
using nlohmann::json;

// Builds a string Value from a UTF-8 literal, which keeps the case tables below short.
Value text(const char *p_utf8)
{
    return Value::text(p_utf8);
}

// The value as JSON whose objects compare without regard to key order.
json as_json(const Value &p_value)
{
    // Passing the editor's JSON through dump and parse gives an nlohmann::json, so EXPECT_EQ
    // against a parsed literal compares content and ignores the order the editor wrote its keys
    // in.
    return json::parse(p_value.to_json().dump());
}

TEST(GetVirtual, AnswersTheBoundAdapterAndNullForAnyOtherName)
{
    ExtensionSession session;
    EXPECT_NE(session.editor().get_virtual("TestVCS", "_get_diff"), nullptr);
    // Near misses of the bound name (one letter short, one extra, upper case, no leading
    // underscore), the empty name and other underscore names must all answer null.
    for (const char *name : {"_get_dif", "_get_diff_", "_GET_DIFF", "get_diff", "", "_bind_methods", "_to_string"}) {
        EXPECT_EQ(session.editor().get_virtual("TestVCS", name), nullptr) << '"' << name << '"';
    }
}

TEST(GetVirtual, TheAdapterReadsTheIdentifierAndTheLowHalfOfTheArea)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    // Drops the records that creating the instance made, so that take_prints below sees only the
    // adapter's print.
    session.editor().take_output();

    const KXClassCallVirtual adapter = instance.get_virtual("_get_diff");
    ASSERT_NE(adapter, nullptr);
    const host::String identifier(U"HEAD~1");
    // 2^32 + 2 = 4294967298; the expected print shows 2, so only the low 32 bits reach the
    // operation.
    const int64_t area = (int64_t{1} << 32) + 2;
    // Raw pointers to the arguments in the operation's order, the identifier first and then the
    // area.
    const std::array<KXConstTypePtr, 2> arguments{&identifier, &area};
    host::Array result;
    // The adapter takes the extension's instance pointer, the argument pointers and a result slot,
    // here an Array.
    adapter(instance.extension_instance(), arguments.data(), &result);

    EXPECT_EQ(session.take_prints(), std::vector<std::string>{"_get_diff|HEAD~1|2"});
    EXPECT_EQ(result.size(), 1U);
    // The argument is the caller's still: the adapter worked on a copy.
    EXPECT_EQ(identifier.utf8(), "HEAD~1");
}

// One row of the Arguments table: name is both the test's printed name and its gtest suffix, and
// received is the operation's name followed by each argument, all joined with '|'.
struct ArgumentCase {
    const char *name;
    const char *operation;
    std::vector<Value> arguments;
    // What the operation reports it received.
    std::string received;

    friend void PrintTo(const ArgumentCase &p_case, std::ostream *p_out) { *p_out << p_case.name; }
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, ReachTheOperationConvertedAndInOrder)
{
    const ArgumentCase &call = GetParam();
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    session.editor().take_output();

    // call converts each Value to the operation's argument type before the adapter runs, so the
    // print shows the converted values.
    instance.call(call.operation, call.arguments);

    EXPECT_EQ(session.take_prints(), std::vector<std::string>{call.received});
}

// Worked numbers: 4294967297 is 2^32 + 1 and arrives as 1; 2147483648 is 2^31, which read as a
// signed 32-bit value is -2147483648; 4294967306 is 2^32 + 10 and arrives as 10. For _push any
// nonzero byte (2, 255, true) means force, and only 0 means no-force. The text cases carry spaces,
// line breaks, empty strings and non-ASCII characters, which must come through unchanged and in
// order.
INSTANTIATE_TEST_SUITE_P(
    Conversions, Arguments,
    ::testing::Values(
        ArgumentCase{"AreaLow32Bits", "_get_diff", {text("x"), Value(int64_t{4294967297})}, "_get_diff|x|1"},
        ArgumentCase{"AreaMinusOne", "_get_diff", {text("x"), Value(int64_t{-1})}, "_get_diff|x|-1"},
        ArgumentCase{"AreaBit31", "_get_diff", {text("x"), Value(int64_t{2147483648})}, "_get_diff|x|-2147483648"},
        ArgumentCase{"CountMinusOne", "_get_previous_commits", {Value(int64_t{-1})}, "_get_previous_commits|-1"},
        ArgumentCase{"CountLow32Bits", "_get_previous_commits", {Value(int64_t{4294967306})},
                     "_get_previous_commits|10"},
        ArgumentCase{"ForceByteTwo", "_push", {text("origin"), Value(int64_t{2})}, "_push|origin|force"},
        ArgumentCase{"ForceByteMax", "_push", {text("origin"), Value(int64_t{255})}, "_push|origin|force"},
        ArgumentCase{"ForceByteOne", "_push", {text("origin"), Value(true)}, "_push|origin|force"},
        ArgumentCase{"ForceByteZero", "_push", {text("origin"), Value(int64_t{0})}, "_push|origin|no-force"},
        ArgumentCase{"RemoteNameThenUrl", "_create_remote", {text("origin"), text("https://example.invalid/r.git")},
                     "_create_remote|origin|https://example.invalid/r.git"},
        ArgumentCase{"LineDiffPathThenText", "_get_line_diff", {text("dir/file.txt"), text("one\ntwo\n")},
                     "_get_line_diff|dir/file.txt|one\ntwo\n"},
        ArgumentCase{"CredentialsInOrder", "_set_credentials",
                     {text("user"), text("secret"), text("/keys/id.pub"), text("/keys/id"), text("phrase")},
                     "_set_credentials|user|secret|/keys/id.pub|/keys/id|phrase"},
        ArgumentCase{"CredentialsEmpty", "_set_credentials", {text(""), text(""), text(""), text(""), text("")},
                     "_set_credentials|||||"},
        ArgumentCase{"Initialize", "_initialize", {text("/päth/to project")}, "_initialize|/päth/to project"},
        ArgumentCase{"StageFile", "_stage_file", {text("ß.txt")}, "_stage_file|ß.txt"},
        ArgumentCase{"UnstageFile", "_unstage_file", {text("a b.txt")}, "_unstage_file|a b.txt"},
        ArgumentCase{"DiscardFile", "_discard_file", {text("日本.txt")}, "_discard_file|日本.txt"},
        ArgumentCase{"Commit", "_commit", {text("subject\n\nbody 🙂")}, "_commit|subject\n\nbody 🙂"},
        ArgumentCase{"CreateBranch", "_create_branch", {text("feature/x")}, "_create_branch|feature/x"},
        ArgumentCase{"RemoveBranch", "_remove_branch", {text("old")}, "_remove_branch|old"},
        ArgumentCase{"RemoveRemote", "_remove_remote", {text("upstream")}, "_remove_remote|upstream"},
        ArgumentCase{"CheckoutBranch", "_checkout_branch", {text("main")}, "_checkout_branch|main"},
        ArgumentCase{"Pull", "_pull", {text("origin")}, "_pull|origin"},
        ArgumentCase{"Fetch", "_fetch", {text("origin")}, "_fetch|origin"}),
    [](const ::testing::TestParamInfo<ArgumentCase> &p_info) { return std::string(p_info.param.name); });

// expected is the single byte the adapter must write for this call: 1 for true, 0 for false.
struct BooleanCase {
    const char *name;
    const char *operation;
    const char *argument; // nullptr: the operation takes none
    uint8_t expected;

    friend void PrintTo(const BooleanCase &p_case, std::ostream *p_out) { *p_out << p_case.name; }
};

class BooleanResults : public ::testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanResults, AreWrittenAsExactlyOneByte)
{
    const BooleanCase &call = GetParam();
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");

    // An argument is built even when the operation takes none, but its address is passed only when
    // call.argument is set.
    const host::String argument = host::String::from_utf8(call.argument != nullptr ? call.argument : "");
    const std::array<KXConstTypePtr, 1> arguments{&argument};
    // A byte that is neither 0 nor 1, then a guard pattern the adapter must
    // leave alone.
    std::array<uint8_t, 8> result{};
    result.fill(0xA5);
    // A byte that starts at 0x7F can't be mistaken for either expected value, so a pass means the
    // adapter wrote it.
    result[0] = 0x7F;
    // call_raw takes raw argument pointers and a raw result buffer, so the test sees exactly which
    // bytes the adapter writes.
    instance.call_raw(call.operation, call.argument != nullptr ? arguments.data() : nullptr, result.data());

    EXPECT_EQ(result[0], call.expected);
    // Bytes 1 to 7 keep the guard value only if the adapter wrote one byte and not a wider
    // integer.
    for (size_t i = 1; i < result.size(); ++i) {
        EXPECT_EQ(result[i], 0xA5) << "byte " << i;
    }
}

// Per these rows, _checkout_branch answers true for "main" and false for "other", and _initialize
// answers true for "accept" and false for "refuse"; _shut_down takes no argument.
INSTANTIATE_TEST_SUITE_P(
    Operations, BooleanResults,
    ::testing::Values(BooleanCase{"ShutDown", "_shut_down", nullptr, 1},
                      BooleanCase{"CheckoutTrue", "_checkout_branch", "main", 1},
                      BooleanCase{"CheckoutFalse", "_checkout_branch", "other", 0},
                      BooleanCase{"InitializeTrue", "_initialize", "accept", 1},
                      BooleanCase{"InitializeFalse", "_initialize", "refuse", 0}),
    [](const ::testing::TestParamInfo<BooleanCase> &p_info) { return std::string(p_info.param.name); });

TEST(Results, AnOperationWithoutResultLeavesThePointerUntouched)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    const host::String message(U"message");
    const std::array<KXConstTypePtr, 1> arguments{&message};
    // A buffer of KX_VARIANT_SIZE bytes filled with 0x5A: _commit returns nothing, so every byte
    // must still be 0x5A afterwards.
    std::array<uint8_t, KX_VARIANT_SIZE> result{};
    result.fill(0x5A);

    instance.call_raw("_commit", arguments.data(), result.data());

    for (uint8_t byte : result) {
        EXPECT_EQ(byte, 0x5A);
    }
}

TEST(Results, AStringIsAssignedOverTheEditorsValue)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    host::String result(U"previous value");
    // kept is taken before the call; it must still read the old text once result holds the new
    // branch name.
    const host::String kept = result;

    instance.call_raw("_get_current_branch_name", nullptr, &result);

    EXPECT_EQ(result.utf8(), "main-ü");
    EXPECT_EQ(kept.utf8(), "previous value");
}

TEST(Results, AnArrayIsAssignedWithItsElementType)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");
    host::Array result;
    // The result starts with one integer element; after the call it must hold exactly the two
    // remote names with the String element type, so the old element is not kept.
    ASSERT_TRUE(result.push_back(Value(int64_t{7})));

    instance.call_raw("_get_remotes", nullptr, &result);

    EXPECT_EQ(result.element_type(), KX_VARIANT_TYPE_STRING);
    ASSERT_EQ(result.size(), 2U);
    EXPECT_EQ(result[0], text("backup"));
    EXPECT_EQ(result[1], text("origin"));

    // The same kind of result, this time through call and Value, compared as JSON.
    EXPECT_EQ(as_json(instance.call("_get_branch_list")), json::parse(R"(["main", "feature/ü"])"));
}

TEST(Results, HelperDictionariesReachTheEditorWithItsKeys)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("TestVCS");

    // _get_modified_files_data must answer an Array typed as Dictionary, each entry with path,
    // change and area keys.
    const Value files = instance.call("_get_modified_files_data");
    ASSERT_TRUE(files.is<host::Array>());
    EXPECT_EQ(files.as<host::Array>().element_type(), KX_VARIANT_TYPE_DICTIONARY);
    EXPECT_EQ(as_json(files), json::parse(R"([
        {"path": "a.txt", "change": 1, "area": 2},
        {"path": "dir/ü.txt", "change": 0, "area": 1}])"));

    // The diff for identifier "abc" holds one file whose new_path is the identifier, with one hunk
    // of one added line.
    EXPECT_EQ(as_json(instance.call("_get_diff", {text("abc"), Value(int64_t{2})})), json::parse(R"([
        {"new_path": "abc", "old_path": "old/abc", "hunks": [
            {"old_start": 1, "new_start": 2, "old_lines": 3, "new_lines": 4, "lines": [
                {"new_line": 5, "old_line": -1, "content": "+added", "status": "+"}]}]}])"));

    EXPECT_EQ(as_json(instance.call("_get_previous_commits", {Value(int64_t{1})})), json::parse(R"([
        {"message": "message", "author": "Author <author@example.invalid>", "id": "0123abcd",
         "time": 1700000000, "offset": -120}])"));

    EXPECT_EQ(as_json(instance.call("_get_line_diff", {text("f.txt"), text("the text")})), json::parse(R"([
        {"new_line": 1, "old_line": 1, "content": "the text", "status": " "}])"));
}

// DerivedVCS answers its own name from _get_vcs_name, while _checkout_branch must give the same
// result and print as TestVCS gives for "main".
TEST(Results, ADerivedExtensionClassInheritsWhatItDoesNotOverride)
{
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("DerivedVCS");
    session.editor().take_output();

    EXPECT_EQ(instance.call("_get_vcs_name"), text("DerivedVCS"));
    EXPECT_EQ(instance.call("_checkout_branch", {text("main")}), Value(true));
    EXPECT_EQ(session.take_prints(), std::vector<std::string>{"_checkout_branch|main"});
}

// result is the JSON the operation must answer; nullptr stands for the null of an operation
// without a result.
struct DefaultCase {
    const char *operation;
    std::vector<Value> arguments;
    json result;
};

TEST(Results, OperationsAClassDoesNotOverrideAnswerTheirFailureResults)
{
    // The failure result for each kind of return: false for booleans, the empty string, an empty
    // array, and null for _commit and _push, which return nothing.
    const std::vector<DefaultCase> cases = {
        {"_initialize", {text("/p")}, false},
        {"_shut_down", {}, false},
        {"_checkout_branch", {text("main")}, false},
        {"_get_current_branch_name", {}, ""},
        {"_get_branch_list", {}, json::array()},
        {"_get_remotes", {}, json::array()},
        {"_get_modified_files_data", {}, json::array()},
        {"_get_diff", {text("x"), Value(int64_t{0})}, json::array()},
        {"_get_previous_commits", {Value(int64_t{5})}, json::array()},
        {"_get_line_diff", {text("f"), text("t")}, json::array()},
        {"_commit", {text("m")}, nullptr},
        {"_push", {text("origin"), Value(true)}, nullptr},
    };
    ExtensionSession session;
    host::Instance instance = session.editor().create_instance("OtherVCS");
    session.editor().take_output();
    for (const DefaultCase &call : cases) {
        EXPECT_EQ(as_json(instance.call(call.operation, call.arguments)), call.result) << call.operation;
    }
    // Empty arrays still carry their element type: String for branch names, Dictionary for diffs.
    EXPECT_EQ(instance.call("_get_branch_list").as<host::Array>().element_type(), KX_VARIANT_TYPE_STRING);
    EXPECT_EQ(instance.call("_get_diff", {text("x"), Value(int64_t{0})}).as<host::Array>().element_type(),
              KX_VARIANT_TYPE_DICTIONARY);
    // The default implementations must add no output records at all.
    EXPECT_TRUE(session.editor().take_output().empty());
}

} // namespace
} // namespace kelvo::bindings_test
