// An editor over a fresh temporary project folder, and the interface
// functions resolved by name as an extension resolves them.
#pragma once

#include "temp_folder.hpp"

#include <kelvo_host/editor.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvo::host::test {

// The interface function of that name, with its type.
#define KELVO_TEST_RESOLVE(name)                                                                                       \
    reinterpret_cast<kx_##name##_fn>(::kelvo::host::Editor::get_proc_address(#name))

class EditorTest : public testing::Test {
protected:
    void SetUp() override { start_editor({}); }
    void TearDown() override { editor_.reset(); }

    // Replaces the editor with one made with these options (project_dir is
    // always the test's own folder).
    void start_editor(EditorOptions options) {
        editor_.reset();
        options.project_dir = project_.path();
        editor_.emplace(std::move(options));
    }

    Editor &editor() { return *editor_; }
    const std::filesystem::path &project() const { return project_.path(); }

    TempFolder project_{"kelvo-host-project"};
    std::optional<Editor> editor_;
};

// The path of the test extension library built beside these tests.
inline std::filesystem::path test_extension_path() {
    return KELVO_TEST_EXTENSION_PATH;
}

inline std::filesystem::path host_program_path() {
    return KELVO_HOST_PROGRAM_PATH;
}

} // namespace kelvo::host::test
