// What the program takes from the operating system as it starts: its
// arguments, its own path, the environment and the standard streams. Linux
// and Windows side by side in program_environment.cpp; all text in UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::host::cli {

// The command line in UTF-8: on Windows from the wide command line (the
// narrow argv is in the ANSI code page and loses what it cannot show).
std::vector<std::string> utf8_arguments(int argc, char **argv);

// This program's own file, or an empty path when the system does not say.
std::filesystem::path own_path();

// The plugin's file name on this system.
extern const char *const plugin_file_name;

// The environment's value in UTF-8, or "" when it is not set.
std::string environment_text(const char *name);

// Binary standard streams (Windows would turn "\n" into "\r\n" on the way
// out), and a console that shows UTF-8.
void prepare_standard_streams();

} // namespace kelvo::host::cli
