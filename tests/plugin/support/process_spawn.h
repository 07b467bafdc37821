#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/types.h>

namespace kelvo::test {

// One start of a program with posix_spawnp, for the helpers that run programs
// beside a test. The child never inherits a test's blocked signals, and the
// signals given here go back to their default action in it (a test may ignore
// SIGPIPE, say, which the child must not). The C structures are released
// whatever happens. Callers add their own file actions before spawn().
class SpawnSetup {
public:
    explicit SpawnSetup(std::initializer_list<int> default_signals);
    ~SpawnSetup();

    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    [[nodiscard]] posix_spawn_file_actions_t *actions() noexcept { return &actions_; }

    // The child leads a process group of its own.
    void own_process_group();

    // Starts argv[0], looked up on PATH, with exactly this environment
    // ("NAME=value" entries). Throws when it cannot be started.
    pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &environment);

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    short flags_ = 0;
};

} // namespace kelvo::test
