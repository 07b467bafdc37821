/*
 * Runs `git daemon` as a LoopbackServer named "git-daemon", which calls the lambda with a port to
 * build the command line. Serving and whitelisting the same base folder makes every URL path
 * relative to it.
 */
#include "git_daemon.h"

namespace kelvo::test {

GitDaemon::GitDaemon(const std::filesystem::path &base, const std::vector<std::string> &environment)
    : server_(
          "git-daemon",
          [base](int port) {
              return std::vector<std::string>{"git",
                                              "daemon",
                                              "--listen=127.0.0.1",
                                              "--port=" + std::to_string(port),
                                              "--export-all",
                                              "--enable=receive-pack",
                                              "--base-path=" + base.string(),
                                              "--informative-errors",
                                              "--verbose",
                                              base.string()};
          },
          environment)
{
}

std::string GitDaemon::url(const std::string &relative_path) const
{
    // The port comes from the server at call time, so the URL matches the port it actually listens
    // on.
    return "git://127.0.0.1:" + std::to_string(server_.port()) + "/" + relative_path;
}

} // namespace kelvo::test
