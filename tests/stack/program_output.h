// Runs a program of the toolchain (nm, readelf) and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace kelvo::stack_tests {

struct ProgramOutput {
    int exit_code = -1;
    std::string standard_output;
};

// Runs argv[0] found on PATH with the given arguments (no shell) and waits
// for it; standard error goes to the test's own.
ProgramOutput run_program(const std::vector<std::string> &argv);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text);

}  // namespace kelvo::stack_tests
