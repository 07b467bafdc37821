#include "plugin_session.h"

#include <nlohmann/json.hpp>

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

PluginSession::PluginSession(SessionOptions options)
{
    if (options.editor.project_dir.empty()) {
        own_project_.emplace("kelvo-project");
        options.editor.project_dir = own_project_->path();
    }
    project_dir_ = options.editor.project_dir;
    editor_.emplace(std::move(options.editor));
    library_.emplace(editor_->load_library(plugin_path()));
    if (options.create_plugin) {
        plugin_.emplace(editor_->create_instance("GitPlugin"));
    }
}

PluginSession::~PluginSession()
{
    // Instances before their library, the library before the editor.
    plugin_.reset();
    library_.reset();
    editor_.reset();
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
    editor_->take_output(); // what came before belongs to no call of the test
    CallOutcome outcome;
    outcome.result = plugin().call(operation, arguments);
    outcome.output = editor_->take_output();
    return outcome;
}

void PluginSession::unload()
{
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

void PrintTo(const OutputRecord &record, std::ostream *out) { *out << to_json(record).dump(); }

void PrintTo(const Value &value, std::ostream *out) { *out << value.to_json().dump(); }

} // namespace kelvo::host
