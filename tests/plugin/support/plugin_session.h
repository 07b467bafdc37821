#pragma once

#include "temp_dir.h"

#include <kelvo_host/editor.hpp>

#include <gtest/gtest.h>

#include <concepts>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

class HostProgramConnection;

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

// The real plugin with one GitPlugin object, driven as the editor drives it:
//
//   PluginSession session;
//   CallOutcome outcome = session.call("_get_diff", "HEAD", 0);
//
// By default the plugin is loaded into the stand-in editor in this process.
// When the environment variable KELVO_TEST_HOST_COMMAND holds a command (a
// JSON array of its words, e.g. ["wine", "/b/kelvo-host.exe", "--library",
// "/b/kelvo-git-plugin.dll"]), every session instead starts that host program
// with --jsonl and talks to it: that is how the same tests drive the Windows
// build under Wine. Such a session takes only the project folder and CA file
// of the editor's options, shows nothing recorded outside calls (the program
// writes that to its standard error) and cannot give the editor, library or
// object themselves: tests that reach into them begin with
// KELVO_NEEDS_EDITOR_IN_PROCESS().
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

    // Whether sessions load the plugin into this process (no host command given).
    static bool in_process();
    // Whether the host program is a Windows program (under Wine), which names
    // this machine's root by a drive: KELVO_TEST_HOST_DRIVE (Wine's "Z:").
    static bool windows_host();
    // An absolute path of this machine as the plugin names it once libgit2 or
    // the editor has resolved it: as it is, or behind the Windows host's drive.
    static std::string resolved_path_text(const std::filesystem::path &path);

    // Frees the GitPlugin object and unloads the library now, for tests of
    // what unloading does; the editor lives on.
    void unload();

    // The editor and the plugin library in this process; throws
    // std::logic_error when the session drives a host program.
    [[nodiscard]] host::Editor &editor();
    [[nodiscard]] host::LoadedLibrary &library();
    // The GitPlugin object; only when the session made one.
    [[nodiscard]] host::Instance &plugin();
    [[nodiscard]] const std::filesystem::path &project_dir() const noexcept { return project_dir_; }

    // Output recorded since the last call or take (outside calls, so always
    // none when the session drives a host program).
    std::vector<host::OutputRecord> take_output();

    // The plugin and host this build made, by absolute path.
    static std::filesystem::path plugin_path();
    static std::filesystem::path host_program_path();
    // The command that starts the host program on the plugin under test, to
    // which a test adds the host's options and command: KELVO_TEST_HOST_COMMAND,
    // or this build's kelvo-host with --library naming this build's plugin.
    static std::vector<std::string> host_command();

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
    std::unique_ptr<HostProgramConnection> program_;
};

// Skips a test that reaches into the editor in this process (its journal, class
// registry, raw calls, options the host program has no switch for) when the
// sessions drive a host program.
#define KELVO_NEEDS_EDITOR_IN_PROCESS()                                                                           \
    if (!::kelvo::test::PluginSession::in_process())                                                            \
    GTEST_SKIP() << "reaches into the editor in this process, which a session driving a host program has not got"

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
