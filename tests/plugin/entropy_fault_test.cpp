// The entropy function when the editor cannot give what mbed TLS asks for.
// Each fault needs an editor of its own from the start, and the binding
// library keeps the first editor's singletons, so CTest runs this program once
// per fault: --fault=no-os, --fault=short or --fault=long.
#include "editor_in_process.h"
#include "plugin_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string_view>

namespace {

using kelvo::host::OutputRecord;
using kelvo::test::EntropyRun;
using kelvo::test::located_error;
using kelvo::test::poll_entropy;

// Source path that all three expected errors name as the place the entropy function reported from.
constexpr const char *platform_source = "kelvo-git-plugin/src/std_mbedtls_platform";

// One way of failing the entropy request: its name on the command line, the editor options that
// bring it about, and the single error record the poll must leave behind.
struct Fault {
    std::string_view name;
    bool os_singleton;
    // Goes to EditorOptions as is; -1 for "short" and 3 for "long", while "no-os" keeps 0 and
    // switches the OS singleton off instead.
    std::int64_t entropy_size_delta;
    OutputRecord error;
};

const Fault faults[] = {
    {"no-os", false, 0,
     located_error("Parameter \"OS::get_singleton()\" is null.", "mbedtls_hardware_poll", platform_source, 49)},
    {"short", true, -1,
     located_error("Condition \"rnd.size() != p_output_size\" is true. Returning: -1", "mbedtls_hardware_poll",
                   platform_source, 51)},
    {"long", true, 3,
     located_error("Condition \"rnd.size() != p_output_size\" is true. Returning: -1", "mbedtls_hardware_poll",
                   platform_source, 51)},
};

// Both pointers are set by main before RUN_ALL_TESTS; fault points into faults and in_process at
// the environment gtest owns.
const Fault *fault = nullptr;
kelvo::test::EditorInProcess *in_process = nullptr;

TEST(HardwarePollFault, AnswersMinusOneWithNothingWrittenAndOneError)
{
    // Clears what the editor reported so far, such as output from start-up, so the last check
    // compares only what the poll itself reports.
    in_process->editor().take_output();
    const EntropyRun run = poll_entropy(128);
    EXPECT_EQ(run.result, -1);
    // poll_entropy presets written to 12345, so 0 here means the function set it rather than
    // leaving it untouched.
    EXPECT_EQ(run.written, 0U);
    // Each of the 128 bytes must still hold the marker: a failed poll writes nothing into the
    // buffer.
    for (const unsigned char byte : run.output) {
        ASSERT_EQ(byte, EntropyRun::marker);
    }
    EXPECT_EQ(in_process->editor().take_output(), std::vector<OutputRecord>{fault->error});
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view option = "--fault=";
    // InitGoogleTest has already removed gtest's own flags from argv, so only other arguments are
    // matched here; the first one naming a known fault wins and stops the search.
    for (int i = 1; i < argc && fault == nullptr; ++i) {
        const std::string_view argument = argv[i];
        for (const Fault &candidate : faults) {
            if (argument.starts_with(option) && argument.substr(option.size()) == candidate.name) {
                fault = &candidate;
            }
        }
    }
    // An unknown or missing --fault leaves fault null, and the program exits with 2 before any
    // test runs.
    if (fault == nullptr) {
        std::cerr << "usage: " << argv[0] << " --fault=no-os|short|long [gtest options]\n";
        return 2;
    }
    kelvo::host::EditorOptions options;
    options.os_singleton = fault->os_singleton;
    options.entropy_size_delta = fault->entropy_size_delta;
    // gtest takes ownership of the environment and runs its SetUp before the test, so the editor
    // is built once with this fault's options.
    in_process = static_cast<kelvo::test::EditorInProcess *>(
        testing::AddGlobalTestEnvironment(new kelvo::test::EditorInProcess(std::move(options))));
    return RUN_ALL_TESTS();
}
