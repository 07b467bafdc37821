#pragma once

// The stand-in editor, with the binding library of a test program bound to it
// as the plugin's copy is bound at load, so that provider units compiled into
// the program can be called directly. One per program: the binding library
// keeps what it resolved (singletons, method binds) for as long as it is
// loaded, as the plugin's copy does for one load.

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <kelvo/init_object.hpp>
#include <kelvo_host/editor.hpp>

#include <array>
#include <cstddef>
#include <optional>

namespace kelvo::test {

class EditorInProcess : public testing::Environment {
public:
    explicit EditorInProcess(host::EditorOptions options = {}) : options_(std::move(options)) {}

    void SetUp() override
    {
        options_.project_dir = project_.path();
        editor_.emplace(options_);
        kelvo::InitObject init(&host::Editor::get_proc_address, &token_, &record_);
        ASSERT_TRUE(init.init());
    }
    void TearDown() override { editor_.reset(); }

    host::Editor &editor() { return *editor_; }
    const std::filesystem::path &project_dir() const { return project_.path(); }

private:
    host::EditorOptions options_;
    TempDir project_{"kelvo-project"};
    std::optional<host::Editor> editor_;
    int token_ = 0;
    KXInitialization record_{};
};

} // namespace kelvo::test

extern "C" int mbedtls_hardware_poll(void *data, unsigned char *output, std::size_t len, std::size_t *olen);

namespace kelvo::test {

// One call of the entropy function into a buffer filled with a marker byte.
struct EntropyRun {
    static constexpr unsigned char marker = 0xA5;
    int result = 0;
    std::size_t written = 0;
    std::array<unsigned char, 128> output{};
};

inline EntropyRun poll_entropy(std::size_t wanted)
{
    EntropyRun run;
    run.output.fill(EntropyRun::marker);
    run.written = 12345;
    run.result = mbedtls_hardware_poll(nullptr, run.output.data(), wanted, &run.written);
    return run;
}

} // namespace kelvo::test
