#pragma once

#include "loopback_server.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::test {

// `git daemon` serving every repository under one folder over git:// on
// 127.0.0.1, pushes included, stopped when the object ends.
class GitDaemon {
public:
    GitDaemon(const std::filesystem::path &base, const std::vector<std::string> &environment);

    // git://127.0.0.1:<port>/<relative path>
    [[nodiscard]] std::string url(const std::string &relative_path) const;
    [[nodiscard]] const LoopbackServer &server() const noexcept { return server_; }

private:
    LoopbackServer server_;
};

} // namespace kelvo::test
