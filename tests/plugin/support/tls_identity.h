#pragma once

#include "temp_dir.h"

#include <filesystem>

namespace kelvo::test {

// A throw-away certificate authority and a server certificate that it signed
// for 127.0.0.1, made with the openssl command line when the object is made
// and removed with it. Tests hand the authority to the editor as its system
// certificates, so that the plugin trusts the server through the same road
// as any real one.
class TlsIdentity {
public:
    TlsIdentity();

    [[nodiscard]] std::filesystem::path ca_certificate() const { return folder_ / "ca.crt"; }
    [[nodiscard]] std::filesystem::path server_certificate() const { return folder_ / "server.crt"; }
    [[nodiscard]] std::filesystem::path server_key() const { return folder_ / "server.key"; }

private:
    TempDir folder_{"kelvo-tls"};
};

} // namespace kelvo::test
