#include "host_options.hpp"

#include <cstdlib>
#include <system_error>

namespace kelvo::host::cli {

std::filesystem::path default_library_path() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::current_path() : program.parent_path();
    return folder / "libkelvo-git-plugin.so";
}

std::string environment_secret(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void add_host_options(CLI::App &app, HostOptions &options) {
    options.library = default_library_path();
    app.add_option("--library", options.library, "The plugin library to load")
        ->default_str(options.library.string());
    app.add_option("--project", options.project, "The project folder (default: the current folder)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--ca-file", options.ca_file,
                   "The CA certificates the editor reports as the system's "
                   "(default: /etc/ssl/certs/ca-certificates.crt)")
        ->check(CLI::ExistingFile);
    app.add_option("--username", options.username, "The user name for remotes");
    app.add_option("--ssh-public-key", options.ssh_public_key, "The SSH public key file for remotes");
    app.add_option("--ssh-private-key", options.ssh_private_key, "The SSH private key file for remotes");
    app.add_option("--class", options.class_name, "The extension class to drive")->capture_default_str();
    app.add_option("--entry", options.entry, "The library's entry function")->capture_default_str();
    app.add_flag("--jsonl", options.jsonl,
                 "Read one call per line on standard input as JSON, {\"call\": NAME, \"args\": [...]}, and write one "
                 "JSON line per call: {\"result\": VALUE, \"output\": [...]} or {\"error\": TEXT, \"output\": [...]}");
    app.footer(std::string("The password and the SSH key passphrase are read from the environment variables ") +
               password_variable + " and " + passphrase_variable + ", never from the command line.");
}

} // namespace kelvo::host::cli
