// The stand-in editor with the test extension loaded, for one test.
#pragma once

#include "temp_folder.hpp"

#include <kelvo_host/editor.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kelvo::bindings_test {

// The built test extension, by absolute path.
inline constexpr const char *test_extension_path = KELVO_TEST_EXTENSION_PATH;

// An editor (its project folder a fresh temporary folder) that has loaded
// the test extension through the given entry function. Members end in
// reverse: the library is unloaded before the editor ends.
class ExtensionSession {
public:
    explicit ExtensionSession(host::EditorOptions p_options = {},
                              std::string_view p_entry = "test_extension_init");

    host::Editor &editor() noexcept { return editor_; }
    host::LoadedLibrary &library() noexcept { return library_; }
    const std::filesystem::path &folder() const noexcept { return project_.path(); }

    // The texts of the print records made since the last take.
    std::vector<std::string> take_prints();

private:
    TempFolder project_;
    host::Editor editor_;
    host::LoadedLibrary library_;
};

// The editor's options with the project folder set.
host::EditorOptions with_project(host::EditorOptions p_options, const std::filesystem::path &p_folder);

// The records of one type.
std::vector<host::OutputRecord> of_type(const std::vector<host::OutputRecord> &p_records, host::OutputType p_type);

} // namespace kelvo::bindings_test
