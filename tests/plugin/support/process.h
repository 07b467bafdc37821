#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

struct ProcessResult {
    int exit_code = -1; // the exit status, or 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::filesystem::path working_directory; // empty: the test's own
    std::vector<std::string> environment;    // "NAME=value" entries; the whole environment of the child
    std::string input;                       // written to the child's standard input, which is then closed
};

// Runs a program with its arguments as a vector (never through a shell, so no
// argument is ever re-split or expanded) and collects both output streams.
// Throws when the program cannot be started at all.
ProcessResult run_process(const std::vector<std::string> &argv, const ProcessOptions &options);

// The current process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

} // namespace kelvo::test
