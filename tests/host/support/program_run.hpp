// Runs a program to its end with a given standard input and collects what it
// wrote and how it exited.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelvo::host::test {

struct ProgramResult {
    int exit_code = -1; // the exit status, or 128 + the signal
    std::string out;
    std::string err;
};

// `environment` entries are added to (or replace) the test's environment.
ProgramResult run_program(const std::vector<std::string> &arguments, const std::string &input = {},
                          const std::map<std::string, std::string> &environment = {});

} // namespace kelvo::host::test
