// The options every kelvo-host run shares.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

namespace kelvo::host::cli {

// Paths as the user wrote them, in UTF-8 (kelvo_host/utf8_path.hpp).
struct HostOptions {
    std::string library;
    std::string project;
    std::string ca_file;
    std::string class_name = "GitPlugin";
    std::string entry = "git_plugin_init";
    bool jsonl = false;

    // The credentials handed to _set_credentials. The password and the key
    // passphrase come from the environment only, so that they never show in
    // a process list or a shell history.
    std::string username;
    std::string ssh_public_key;
    std::string ssh_private_key;
};

// Adds the shared options to the program.
void add_host_options(CLI::App &app, HostOptions &options);

// The plugin (libkelvo-git-plugin.so, kelvo-git-plugin.dll) beside this
// program.
std::filesystem::path default_library_path();

inline constexpr const char *password_variable = "KELVO_GIT_PASSWORD";
inline constexpr const char *passphrase_variable = "KELVO_GIT_PASSPHRASE";

} // namespace kelvo::host::cli
