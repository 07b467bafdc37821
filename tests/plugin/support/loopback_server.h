#pragma once

#include "background_process.h"
#include "temp_dir.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::test {

// A server program listening on a port of 127.0.0.1 chosen at run time, so
// that tests running in parallel never share one. The constructor returns
// once the server itself accepts connections there; a server whose port
// another program took in the meantime is started again on another port.
// The server is stopped when the object ends.
class LoopbackServer {
public:
    using CommandForPort = std::function<std::vector<std::string>(int port)>;

    LoopbackServer(const std::string &name, const CommandForPort &command, const std::vector<std::string> &environment);

    [[nodiscard]] int port() const noexcept { return port_; }
    // The server's output so far, for failure messages.
    [[nodiscard]] std::string log() const { return process_->log(); }

private:
    TempDir logs_{"kelvo-server-log"};
    int port_ = 0;
    std::optional<BackgroundProcess> process_;
};

} // namespace kelvo::test
