#pragma once

#include "temp_dir.h"

#include <kelvo_host/editor.hpp>

#include <concepts>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

// What one operation answered, and everything the editor showed meanwhile.
struct CallOutcome {
    host::Value result;
    std::vector<host::OutputRecord> output;
};

struct SessionOptions {
    // The editor's options. An empty project_dir gets a fresh temporary folder
    // that lives as long as the session.
    host::EditorOptions editor;
    // False for tests of a load after which the class may not be registered.
    bool create_plugin = true;
};

// The real plugin, loaded into the stand-in editor in this process, with one
// GitPlugin object, driven as the editor drives it:
//
//   PluginSession session;
//   CallOutcome outcome = session.call("_get_diff", "HEAD", 0);
//
// Arguments are C++ values: text (const char *, std::string, std::string_view)
// becomes an editor String, integers a 64-bit editor integer, bool a one-byte
// boolean; a host::Value passes as it is. The object is freed, the library
// unloaded (levels 3 to 0) and the editor ended when the session ends.
class PluginSession {
public:
    explicit PluginSession(SessionOptions options = {});
    ~PluginSession();

    PluginSession(const PluginSession &) = delete;
    PluginSession &operator=(const PluginSession &) = delete;

    template <typename... Arguments>
    CallOutcome call(std::string_view operation, const Arguments &...arguments)
    {
        const std::vector<host::Value> values = {to_value(arguments)...};
        return call_with(operation, values);
    }
    CallOutcome call_with(std::string_view operation, const std::vector<host::Value> &arguments);

    // Frees the GitPlugin object and unloads the library now, for tests of
    // what unloading does; the editor lives on.
    void unload();

    [[nodiscard]] host::Editor &editor() noexcept { return *editor_; }
    [[nodiscard]] host::LoadedLibrary &library() noexcept { return *library_; }
    // The GitPlugin object; only when the session made one.
    [[nodiscard]] host::Instance &plugin();
    [[nodiscard]] const std::filesystem::path &project_dir() const noexcept { return project_dir_; }

    // Output recorded since the last call or take.
    std::vector<host::OutputRecord> take_output() { return editor_->take_output(); }

    // The plugin and host this build made, by absolute path.
    static std::filesystem::path plugin_path();
    static std::filesystem::path host_program_path();

    static host::Value to_value(const host::Value &value) { return value; }
    static host::Value to_value(const char *text) { return host::Value::text(text); }
    static host::Value to_value(std::string_view text) { return host::Value::text(text); }
    static host::Value to_value(const std::string &text) { return host::Value::text(text); }
    static host::Value to_value(bool flag) { return host::Value(flag); }
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    static host::Value to_value(Integer number)
    {
        return host::Value(static_cast<std::int64_t>(number));
    }

private:
    std::optional<TempDir> own_project_;
    std::filesystem::path project_dir_;
    std::optional<host::Editor> editor_;
    std::optional<host::LoadedLibrary> library_;
    std::optional<host::Instance> plugin_;
};

// Shorthands for expected output records.
host::OutputRecord printed(std::string text);
host::OutputRecord warned(std::string text);
host::OutputRecord pushed_error(std::string text);
host::OutputRecord located_error(std::string text, std::string function, std::string file, std::int32_t line);
host::OutputRecord located_warning(std::string text, std::string function, std::string file, std::int32_t line);

// The texts of the records of one type, in order.
std::vector<std::string> texts_of(const std::vector<host::OutputRecord> &output, host::OutputType type);

} // namespace kelvo::test

namespace kelvo::host {
// Readable records in GoogleTest's failure messages.
void PrintTo(const OutputRecord &record, std::ostream *out);
void PrintTo(const Value &value, std::ostream *out);
} // namespace kelvo::host
