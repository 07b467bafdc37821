#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelvo::test {

// A server program that runs beside a test, in a process group of its own,
// with both output streams in a log file. It is stopped, with everything it
// started (the servers' per-connection children), when the object ends,
// whatever the test did: SIGTERM to the group, a wait for the program, then
// SIGKILL for anything of the group that is left, and for any process the
// server left behind outside its group, each reaped so that no zombie stays.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                      std::filesystem::path log_file);
    ~BackgroundProcess();

    BackgroundProcess(const BackgroundProcess &) = delete;
    BackgroundProcess &operator=(const BackgroundProcess &) = delete;

    // False once the program has ended (e.g. it could not bind its port).
    [[nodiscard]] bool running();
    // What the program wrote so far, for failure messages.
    [[nodiscard]] std::string log() const;
    // The program's process id, which is also its process group's.
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::filesystem::path log_file_;
};

// A TCP port on 127.0.0.1 that was free a moment ago: the kernel's choice for
// a socket bound to port 0. Another process may take it before the server
// binds it, so callers start their server again on a new port when it exits.
int free_loopback_port();

// Whether something accepts TCP connections on 127.0.0.1:port right now.
bool accepts_connections(int port);

// Whether a process of the process group holds the socket that listens on
// the TCP port (on any local address), as /proc shows it right now.
bool group_listens_on(pid_t group, int port);

} // namespace kelvo::test
