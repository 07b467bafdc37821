#pragma once

#include "loopback_server.h"
#include "temp_dir.h"
#include "tls_identity.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::test {

// Smart HTTP: lighttpd in front of `git http-backend`, serving every
// repository under one folder at /git/ on 127.0.0.1, pushes included, behind
// basic authentication with one user. With a TLS identity it speaks HTTPS
// with the identity's server certificate. Stopped when the object ends.
class HttpGitServer {
public:
    HttpGitServer(const std::filesystem::path &base, const std::string &user, const std::string &password,
                  const std::vector<std::string> &environment, const TlsIdentity *tls = nullptr);

    // http[s]://127.0.0.1:<port>/git/<relative path>
    [[nodiscard]] std::string url(const std::string &relative_path) const;
    [[nodiscard]] const LoopbackServer &server() const noexcept { return server_; }
    // What lighttpd logged so far: among others, each refused login.
    [[nodiscard]] std::string error_log() const;

private:
    TempDir config_{"kelvo-http"};
    bool tls_ = false;
    LoopbackServer server_;
};

} // namespace kelvo::test
