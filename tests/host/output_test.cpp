// What extensions print, warn and report is recorded in order, from any
// thread, and taken by the caller.
#include "support/editor_fixture.hpp"

#include <nlohmann/json.hpp>

#include <thread>

namespace {

using kelvo::host::OutputRecord;
using kelvo::host::OutputType;
using kelvo::host::SourceLocation;
using kelvo::host::Value;
using kelvo::host::test::EditorTest;

// Adds nothing to EditorTest and only names the suite for these output tests.
class OutputTest : public EditorTest {};

// Collects one pointer per part and passes the count as KXInt. The Values in the initializer list
// live until the call returns, so the pointers stay valid for its whole length.
void print_parts(std::initializer_list<Value> parts, kx_print_fn function) {
    std::vector<KXConstVariantPtr> pointers;
    for (const auto &part : parts) {
        pointers.push_back(&part);
    }
    function(pointers.data(), static_cast<KXInt>(pointers.size()));
}

TEST_F(OutputTest, JoinsPartsWithoutSeparatorAndIntegersInDecimal) {
    // The parts are joined with nothing in between, and the integer 103 is written in decimal,
    // giving "file#L103".
    print_parts({Value::text("GitPlugin: "), Value::text("failed in "), Value::text("file"), Value::text("#L"),
                 Value(std::int64_t{103})},
                KELVO_TEST_RESOLVE(push_error));
    print_parts({Value::text("Found "), Value(-7)}, KELVO_TEST_RESOLVE(print));
    print_parts({Value::text("careful")}, KELVO_TEST_RESOLVE(push_warning));
    // One record per call, in call order, each with the type of the function that made it and no
    // location.
    EXPECT_EQ(editor().take_output(), (std::vector<OutputRecord>{
                                          {OutputType::error, "GitPlugin: failed in file#L103", std::nullopt},
                                          {OutputType::print, "Found -7", std::nullopt},
                                          {OutputType::warning, "careful", std::nullopt},
                                      }));
    EXPECT_TRUE(editor().take_output().empty()) << "taking clears the record";
}

TEST_F(OutputTest, LocatedReportsKeepFunctionFileAndLine) {
    // Located reports carry the function, file and line given by the caller, and these appear in
    // the record's location, its JSON and its terminal form.
    KELVO_TEST_RESOLVE(print_error)("Condition \"x\" is true.", "_initialize", "kelvo-git-plugin/src/git_plugin", 678, 0);
    KELVO_TEST_RESOLVE(print_warning)("Multiple", "_initialize", "kelvo-git-plugin/src/git_plugin", 682, 0);
    const auto output = editor().take_output();
    ASSERT_EQ(output.size(), 2U);
    EXPECT_EQ(output[0], (OutputRecord{OutputType::error, "Condition \"x\" is true.",
                                       SourceLocation{"_initialize", "kelvo-git-plugin/src/git_plugin", 678}}));
    EXPECT_EQ(output[1].type, OutputType::warning);
    EXPECT_EQ(to_json(output[0]), nlohmann::ordered_json::parse(R"({"type": "error", "text": "Condition \"x\" is true.",
        "function": "_initialize", "file": "kelvo-git-plugin/src/git_plugin", "line": 678})"));
    // A record without a location has only type and text in its JSON.
    EXPECT_EQ(to_json(OutputRecord{OutputType::print, "plain", std::nullopt}),
              nlohmann::ordered_json::parse(R"({"type": "print", "text": "plain"})"))
        << "unlocated records carry no location keys";
    EXPECT_EQ(format_for_terminal(output[0]),
              "ERROR: Condition \"x\" is true.\n   at: _initialize (kelvo-git-plugin/src/git_plugin:678)");
}

TEST_F(OutputTest, RecordsEveryReportFromSeveralThreadsInEachThreadsOrder) {
    // Eight threads with 200 prints each must produce 1600 records, none lost.
    constexpr int thread_count = 8;
    constexpr int reports_per_thread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t] {
            const auto print = KELVO_TEST_RESOLVE(print);
            for (int i = 0; i < reports_per_thread; ++i) {
                const Value parts[] = {Value(t), Value::text(":"), Value(i)};
                const KXConstVariantPtr pointers[] = {&parts[0], &parts[1], &parts[2]};
                // Each text is "thread:index", which lets the reader below tell which thread made
                // a record and in what order.
                print(pointers, 3);
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    const auto output = editor().take_output();
    ASSERT_EQ(output.size(), static_cast<std::size_t>(thread_count * reports_per_thread));
    // next[t] is the index expected next from thread t. Records from different threads may
    // interleave, but each thread's indices must arrive as 0, 1, 2 and so on up to 199.
    std::vector<int> next(thread_count, 0);
    for (const auto &record : output) {
        const auto colon = record.text.find(':');
        ASSERT_NE(colon, std::string::npos) << record.text;
        const int thread = std::stoi(record.text.substr(0, colon));
        EXPECT_EQ(std::stoi(record.text.substr(colon + 1)), next[static_cast<std::size_t>(thread)]++);
    }
}

TEST_F(OutputTest, TheListenerSeesEachRecordAsItIsMade) {
    std::vector<std::string> seen;
    // The listener is called while each report is made, so seen is already filled when the prints
    // return, with no take_output needed.
    start_editor({.output_listener = [&seen](const OutputRecord &record) { seen.push_back(record.text); }});
    print_parts({Value::text("one")}, KELVO_TEST_RESOLVE(print));
    print_parts({Value::text("two")}, KELVO_TEST_RESOLVE(push_error));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(editor().take_output().size(), 2U) << "and the records are kept as well";
}

} // namespace
