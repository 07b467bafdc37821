#pragma once

#include "git_runner.h"
#include "plugin_session.h"
#include "scoped_environment.h"

#include <filesystem>

namespace kelvo::test {

// The plugin as the editor has it on a fixture repository: HOME pointed at the
// git runner's isolated home before _initialize starts libgit2 (which reads
// the global configuration there, as git did when it built the fixture), a
// session that _initialize was called in, and _shut_down when it ends, so that
// every start of libgit2 is ended before the plugin is unloaded.
//
// What _initialize answered is kept for the test to check, since some tests
// point it at something that it must refuse.
class OpenedRepository {
public:
    OpenedRepository(const GitRunner &git, const std::filesystem::path &project, SessionOptions options = {});
    ~OpenedRepository();

    OpenedRepository(const OpenedRepository &) = delete;
    OpenedRepository &operator=(const OpenedRepository &) = delete;

    [[nodiscard]] PluginSession &session() noexcept { return session_; }
    [[nodiscard]] const CallOutcome &initialized() const noexcept { return initialized_; }

private:
    ScopedEnvironment home_;
    PluginSession session_;
    CallOutcome initialized_;
};

} // namespace kelvo::test
