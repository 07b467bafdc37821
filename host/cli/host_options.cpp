/*
 * Registers the command-line options that every kelvo-host run shares on a CLI11 app, and works
 * out the default plugin path. Paths stay as UTF-8 strings in HostOptions, and the existence
 * checks convert them with path_from_utf8 before asking the filesystem. The default for the
 * library option is computed before that option is registered.
 */
#include "host_options.hpp"

#include "program_environment.hpp"

#include <kelvo_host/utf8_path.hpp>

#include <system_error>

namespace kelvo::host::cli {

namespace {

// CLI11's own checks of existing files and folders read the argument in the
// ANSI code page on Windows; these read it as UTF-8 and say the same.
CLI::Validator existing(std::filesystem::file_type wanted, const char *what, const char *other) {
    // CLI11 shows this as the validator's description in help: DIR or FILE.
    const std::string name = wanted == std::filesystem::file_type::directory ? "DIR" : "FILE";
    return CLI::Validator(
        [wanted, what, other](std::string &argument) {
            // The error code keeps status from throwing; a failed lookup leaves a status that
            // exists() reports as absent, so it produces the does-not-exist message.
            std::error_code error;
            const auto status = std::filesystem::status(path_from_utf8(argument), error);
            if (!std::filesystem::exists(status)) {
                return std::string(what) + " does not exist: " + argument;
            }
            // A kind mismatch, such as a file given to --project, is reported with the other
            // kind's name; an empty return means the argument passes.
            if (std::filesystem::is_directory(status) != (wanted == std::filesystem::file_type::directory)) {
                return std::string(what) + " is actually a " + other + ": " + argument;
            }
            return std::string();
        },
        name);
}

} // namespace

std::filesystem::path default_library_path() {
    const std::filesystem::path program = own_path();
    // When own_path() yields nothing, the plugin is looked for in the current folder instead.
    const std::filesystem::path folder = program.empty() ? std::filesystem::current_path() : program.parent_path();
    return folder / plugin_file_name;
}

void add_host_options(CLI::App &app, HostOptions &options) {
    // Set before add_option, so it is both the value used when --library is absent and the text
    // that default_str shows.
    options.library = utf8_of(default_library_path());
    app.add_option("--library", options.library, "The plugin library to load")->default_str(options.library);
    app.add_option("--project", options.project, "The project folder (default: the current folder)")
        ->check(existing(std::filesystem::file_type::directory, "Directory", "file"));
    app.add_option("--ca-file", options.ca_file,
                   "The CA certificates the editor reports as the system's "
                   "(default: /etc/ssl/certs/ca-certificates.crt)")
        ->check(existing(std::filesystem::file_type::regular, "File", "directory"));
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
