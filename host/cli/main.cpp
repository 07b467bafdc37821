// kelvo-host: the stand-in editor on the command line. It loads the plugin,
// makes one instance of its class and either runs one operation
// (kelvo-host status, kelvo-host commit MESSAGE, ...) or answers calls read
// as JSON lines (kelvo-host --jsonl).
#include "allocator_policy.hpp"
#include "host_options.hpp"
#include "jsonl_session.hpp"
#include "operation_commands.hpp"
#include "program_environment.hpp"
#include "result_printer.hpp"

#include <kelvo_host/editor.hpp>
#include <kelvo_host/utf8_path.hpp>

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

namespace {

using namespace kelvo::host;
using kelvo::host::cli::HostOptions;
using kelvo::host::cli::OperationRequest;

enum ExitCode : int {
    success = 0,
    operation_failed = 1,
    usage_error = 2,
    start_failed = 3,
};

void show(const OutputRecord &record) {
    (record.type == OutputType::print ? std::cout : std::cerr) << format_for_terminal(record) << std::endl;
}

// Output made outside a call. A subcommand's listener has shown it already;
// in the JSON-lines mode standard output carries the answers alone, so it
// goes to standard error.
void show_outside_calls(Editor &editor, const HostOptions &options) {
    for (const auto &record : editor.take_output()) {
        if (options.jsonl) {
            std::cerr << format_for_terminal(record) << std::endl;
        }
    }
}

bool has_error(const std::vector<OutputRecord> &records) {
    for (const auto &record : records) {
        if (record.type == OutputType::error) {
            return true;
        }
    }
    return false;
}

// A failed call of the protocol itself (not a failure the operation reports).
struct ProtocolFailure {
    std::string message;
};

Value call(Instance &instance, std::string_view operation, std::vector<Value> arguments) {
    try {
        return instance.call(operation, arguments);
    } catch (const HostError &error) {
        throw ProtocolFailure{error.what()};
    }
}

// Credentials, _initialize on the project folder, the operation, _shut_down.
int run_operation(Editor &editor, Instance &instance, const HostOptions &options, const OperationRequest &request) {
    call(instance, "_set_credentials",
         {Value::text(options.username), Value::text(cli::environment_text(cli::password_variable)),
          Value::text(options.ssh_public_key), Value::text(options.ssh_private_key),
          Value::text(cli::environment_text(cli::passphrase_variable))});
    editor.take_output();

    const Value opened = call(instance, "_initialize", {Value::text(utf8_of(editor.project_dir()))});
    const bool initialized = opened.is<bool>() && opened.as<bool>();
    bool failed = has_error(editor.take_output()) && !initialized;
    if (initialized) {
        const Value result = call(instance, request.operation, request.arguments);
        failed = has_error(editor.take_output()) || (result.is<bool>() && !result.as<bool>());
        cli::print_result(request.operation, result, std::cout);
    } else {
        std::cerr << "kelvo-host: the provider could not open the project folder \"" << utf8_of(editor.project_dir())
                  << "\"." << std::endl;
        failed = true;
    }
    const Value closed = call(instance, "_shut_down", {});
    if (has_error(editor.take_output()) || (closed.is<bool>() && !closed.as<bool>())) {
        failed = true;
    }
    return failed ? operation_failed : success;
}

constexpr const char *usage = "Usage: kelvo-host [OPTIONS] --jsonl\n"
                             "       kelvo-host [OPTIONS] COMMAND [ARGS]\n"
                             "Name the plugin with --library PATH; see kelvo-host --help.\n";

int run(const HostOptions &options, const std::optional<OperationRequest> &request) {
    EditorOptions editor_options;
    editor_options.project_dir = path_from_utf8(options.project);
    editor_options.ca_file = path_from_utf8(options.ca_file);
    if (!options.jsonl) {
        // Progress of long operations shows as it comes.
        editor_options.output_listener = show;
    }
    std::optional<Editor> editor;
    std::optional<LoadedLibrary> library;
    try {
        editor.emplace(editor_options);
        library.emplace(editor->load_library(path_from_utf8(options.library), options.entry));
    } catch (const LoadError &error) {
        show_outside_calls(*editor, options);
        std::cerr << "kelvo-host: " << error.what() << '\n' << usage << std::flush;
        return start_failed;
    } catch (const HostError &error) {
        std::cerr << "kelvo-host: " << error.what() << std::endl;
        return start_failed;
    }

    int code = success;
    try {
        Instance instance = editor->create_instance(options.class_name);
        if (options.jsonl) {
            show_outside_calls(*editor, options);
            code = cli::run_jsonl(*editor, instance, std::cin, std::cout);
        } else {
            code = run_operation(*editor, instance, options, *request);
        }
    } catch (const CallError &error) {
        show_outside_calls(*editor, options);
        std::cerr << "kelvo-host: " << error.what() << std::endl;
        code = start_failed;
    } catch (const ProtocolFailure &failure) {
        std::cerr << "kelvo-host: " << failure.message << std::endl;
        code = operation_failed;
    }
    library.reset();
    show_outside_calls(*editor, options);
    return code;
}

} // namespace

int main(int argc, char **argv) {
    cli::keep_freed_memory_for_reuse();
    cli::prepare_standard_streams();
    const std::vector<std::string> arguments = cli::utf8_arguments(argc, argv);
    std::vector<const char *> argument_texts;
    for (const std::string &argument : arguments) {
        argument_texts.push_back(argument.c_str());
    }

    CLI::App app{"The stand-in Kelvo editor: drives a version-control plugin from the command line.", "kelvo-host"};
    app.failure_message(CLI::FailureMessage::help);
    // "/srv/up.git" is a path, not an option, on Windows too.
    app.allow_windows_style_options(false);
    HostOptions options;
    cli::add_host_options(app, options);
    cli::OperationCommands commands(app);
    app.require_subcommand(0, 1);

    try {
        app.parse(static_cast<int>(argument_texts.size()), argument_texts.data());
        if (options.jsonl == commands.request().has_value()) {
            throw CLI::ValidationError("Give either --jsonl or one command.");
        }
    } catch (const CLI::ParseError &error) {
        return app.exit(error) == 0 ? success : usage_error;
    }
    if (options.jsonl) {
        // Standard input synchronised with C's stdio is read one character
        // at a time, which for a request carrying a whole editor buffer
        // costs more than the operation. The host writes nothing through
        // C's stdio to standard output, so the two need no common order.
        std::ios::sync_with_stdio(false);
    }
    try {
        return run(options, commands.request());
    } catch (const std::exception &error) {
        std::cerr << "kelvo-host: " << error.what() << std::endl;
        return start_failed;
    }
}
