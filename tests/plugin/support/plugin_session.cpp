/*
 * Runs the plugin one of two ways for the whole test process: through the editor library in this
 * process, or through the host program named by KELVO_TEST_HOST_COMMAND. That command and
 * KELVO_TEST_HOST_DRIVE are read on first use and kept in statics. The constructor secures a
 * project folder. It then either checks that the options suit a host program and opens a
 * HostProgramConnection, or builds the editor, loads the library and may create the GitPlugin
 * object. call_with routes each call to whichever was made. The remaining functions build expected
 * output records and print records and values as JSON for GoogleTest.
 */
#include "plugin_session.h"

#include "host_program_connection.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ostream>
#include <stdexcept>

#ifndef KELVO_GIT_PLUGIN_PATH
#error "KELVO_GIT_PLUGIN_PATH must name the built plugin"
#endif
#ifndef KELVO_HOST_PROGRAM_PATH
#error "KELVO_HOST_PROGRAM_PATH must name the built kelvo-host program"
#endif

namespace kelvo::test {

std::filesystem::path PluginSession::plugin_path() { return KELVO_GIT_PLUGIN_PATH; }

std::filesystem::path PluginSession::host_program_path() { return KELVO_HOST_PROGRAM_PATH; }

namespace {

// The words of KELVO_TEST_HOST_COMMAND, read once; empty when it is not set.
const std::vector<std::string> &given_host_command()
{
    // If the lambda throws, the static stays uninitialized and the next call reads and parses the
    // variable again.
    static const std::vector<std::string> words = [] {
        const char *text = std::getenv("KELVO_TEST_HOST_COMMAND");
        if (text == nullptr || *text == '\0') {
            return std::vector<std::string>{};
        }
        try {
            auto parsed = nlohmann::json::parse(text).get<std::vector<std::string>>();
            // An empty array such as [] falls through to the error, like text that is not a JSON
            // array of strings.
            if (!parsed.empty()) {
                return parsed;
            }
        } catch (const nlohmann::json::exception &) {
        }
        throw std::invalid_argument(std::string("KELVO_TEST_HOST_COMMAND must be a JSON array of the command's words, "
                                                "not: ") +
                                    text);
    }();
    return words;
}

// The editor options a host program takes from its command line.
void require_host_program_options(const host::EditorOptions &options, bool create_plugin)
{
    const host::EditorOptions plain{};
    const host::InterfaceVersion version = options.reported_version;
    const bool same_version = version.major == plain.reported_version.major &&
                              version.minor == plain.reported_version.minor &&
                              version.patch == plain.reported_version.patch;
    // Only the project folder and CA file reach the program. A session that needs any other option
    // tested here must run in process, and the version must equal that of a value-initialized
    // EditorOptions.
    if (!create_plugin || !options.os_singleton || options.entropy_size_delta != 0 || !same_version ||
        !options.hidden_functions.empty() || options.output_listener) {
        throw std::logic_error("a host program takes only the project folder and the CA file: this test needs the "
                               "editor in process (KELVO_NEEDS_EDITOR_IN_PROCESS)");
    }
}

} // namespace

bool PluginSession::in_process() { return given_host_command().empty(); }

namespace {

// The drive under which a Windows host program sees this machine's root.
const std::string &host_drive()
{
    static const std::string drive = [] {
        const char *text = std::getenv("KELVO_TEST_HOST_DRIVE");
        return std::string(text == nullptr ? "" : text);
    }();
    return drive;
}

} // namespace

// True only when a host command and a drive are both set.
bool PluginSession::windows_host() { return !in_process() && !host_drive().empty(); }

std::string PluginSession::resolved_path_text(const std::filesystem::path &path)
{
    // E.g. drive Z: and /tmp/p give Z:/tmp/p; generic_string keeps forward slashes.
    return windows_host() ? host_drive() + path.generic_string() : path.string();
}

std::vector<std::string> PluginSession::host_command()
{
    if (!in_process()) {
        return given_host_command();
    }
    return {host_program_path().string(), "--library", plugin_path().string()};
}

PluginSession::PluginSession(SessionOptions options)
{
    if (options.editor.project_dir.empty()) {
        // own_project_ is declared first, so the folder outlives every other member the session
        // destroys.
        own_project_.emplace("kelvo-project");
        options.editor.project_dir = own_project_->path();
    }
    project_dir_ = options.editor.project_dir;
    if (!in_process()) {
        require_host_program_options(options.editor, options.create_plugin);
        program_ = std::make_unique<HostProgramConnection>(given_host_command(), project_dir_, options.editor.ca_file);
        // editor_, library_ and plugin_ stay empty, which is what makes editor(), library() and
        // plugin() throw for such a session.
        return;
    }
    editor_.emplace(std::move(options.editor));
    library_.emplace(editor_->load_library(plugin_path()));
    if (options.create_plugin) {
        plugin_.emplace(editor_->create_instance("GitPlugin"));
    }
}

PluginSession::~PluginSession()
{
    // The host program is ended first: its connection closes the program's input and waits for it.
    program_.reset();
    // Instances before their library, the library before the editor.
    plugin_.reset();
    library_.reset();
    editor_.reset();
}

host::Editor &PluginSession::editor()
{
    if (!editor_) {
        throw std::logic_error("the editor runs in the host program, not in this process");
    }
    return *editor_;
}

host::LoadedLibrary &PluginSession::library()
{
    if (!library_) {
        throw std::logic_error("the plugin is loaded in the host program, not in this process");
    }
    return *library_;
}

std::vector<host::OutputRecord> PluginSession::take_output()
{
    // A host program shows what it records outside calls on its standard error.
    return editor_ ? editor_->take_output() : std::vector<host::OutputRecord>{};
}

host::Instance &PluginSession::plugin()
{
    if (!plugin_) {
        throw std::logic_error("this session made no GitPlugin object");
    }
    return *plugin_;
}

CallOutcome PluginSession::call_with(std::string_view operation, const std::vector<host::Value> &arguments)
{
    if (program_) {
        return program_->call(operation, arguments);
    }
    // Exactly one of program_ and editor_ is set by the constructor, so editor_ holds a value
    // here.
    editor_->take_output(); // what came before belongs to no call of the test
    CallOutcome outcome;
    // plugin() throws when the session made no object.
    outcome.result = plugin().call(operation, arguments);
    outcome.output = editor_->take_output();
    return outcome;
}

void PluginSession::unload()
{
    if (program_) {
        throw std::logic_error("a host program unloads the plugin only as it ends");
    }
    // The object is freed before its library unloads.
    plugin_.reset();
    if (library_) {
        library_->unload();
    }
}

namespace {
host::OutputRecord record(host::OutputType type, std::string text, std::optional<host::SourceLocation> location = {})
{
    return host::OutputRecord{.type = type, .text = std::move(text), .location = std::move(location)};
}
} // namespace

host::OutputRecord printed(std::string text) { return record(host::OutputType::print, std::move(text)); }

host::OutputRecord warned(std::string text) { return record(host::OutputType::warning, std::move(text)); }

host::OutputRecord pushed_error(std::string text) { return record(host::OutputType::error, std::move(text)); }

host::OutputRecord located_error(std::string text, std::string function, std::string file, std::int32_t line)
{
    return record(host::OutputType::error, std::move(text),
                  host::SourceLocation{.function = std::move(function), .file = std::move(file), .line = line});
}

host::OutputRecord located_warning(std::string text, std::string function, std::string file, std::int32_t line)
{
    return record(host::OutputType::warning, std::move(text),
                  host::SourceLocation{.function = std::move(function), .file = std::move(file), .line = line});
}

std::vector<std::string> texts_of(const std::vector<host::OutputRecord> &output, host::OutputType type)
{
    std::vector<std::string> texts;
    for (const host::OutputRecord &entry : output) {
        if (entry.type == type) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

} // namespace kelvo::test

namespace kelvo::host {

// Defined in kelvo::host so that GoogleTest finds them by argument-dependent lookup on the record
// and value types.
void PrintTo(const OutputRecord &record, std::ostream *out) { *out << to_json(record).dump(); }

void PrintTo(const Value &value, std::ostream *out) { *out << value.to_json().dump(); }

} // namespace kelvo::host
