#include "loopback_server.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelvo::test {

LoopbackServer::LoopbackServer(const std::string &name, const CommandForPort &command,
                               const std::vector<std::string> &environment)
{
    // A bound on the waiting, so that a server that never comes up fails the
    // test with its log instead of hanging it.
    constexpr int attempts = 5;
    constexpr int polls_per_attempt = 1000;
    std::string last_log;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        port_ = free_loopback_port();
        const std::filesystem::path log_file = logs_ / (name + "-" + std::to_string(attempt) + ".log");
        process_.emplace(command(port_), environment, log_file);
        for (int poll = 0; poll < polls_per_attempt && process_->running(); ++poll) {
            if (accepts_connections(port_)) {
                // The listener must be our server's: a server of another
                // test that took the port first accepts as well, while ours
                // is still on its way to failing to bind it.
                if (process_->running() && group_listens_on(process_->pid(), port_)) {
                    return;
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        last_log = process_->log();
        process_.reset();
    }
    throw std::runtime_error(name + " did not come up on 127.0.0.1; its last output:\n" + last_log);
}

} // namespace kelvo::test
