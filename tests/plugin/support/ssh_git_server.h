#pragma once

#include "loopback_server.h"
#include "temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::test {

// OpenSSH's sshd on a run-time port of 127.0.0.1, with a throw-away host key
// and one throw-away RSA client key, protected by a passphrase, as its only
// authorized key: git over SSH for the user running the tests, with nothing
// of the machine's own SSH set-up. Stopped when the object ends.
class SshGitServer {
public:
    static constexpr const char *passphrase = "kelvo key passphrase";

    explicit SshGitServer(const std::vector<std::string> &environment);

    // ssh://<user>@127.0.0.1:<port><absolute path>
    [[nodiscard]] std::string url(const std::filesystem::path &repository) const;
    // The client key pair, for _set_credentials.
    [[nodiscard]] std::filesystem::path private_key() const { return keys_ / "client_rsa"; }
    [[nodiscard]] std::filesystem::path public_key() const { return keys_ / "client_rsa.pub"; }
    // The known_hosts line that makes a client trust this server.
    [[nodiscard]] std::string known_hosts_line() const;
    [[nodiscard]] const LoopbackServer &server() const noexcept { return server_; }

private:
    TempDir keys_{"kelvo-ssh"};
    LoopbackServer server_;
};

} // namespace kelvo::test
