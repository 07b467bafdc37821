#include "tls_identity.h"
#include "process.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo::test {
namespace {

void openssl(const std::filesystem::path &folder, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "openssl");
    const ProcessResult result =
        run_process(arguments, ProcessOptions{.working_directory = folder, .environment = {}, .input = {}});
    if (result.exit_code != 0) {
        // After the insert, index 1 names the subcommand, such as req or x509, for the message.
        throw std::runtime_error("openssl " + arguments.at(1) + " failed: " + result.err);
    }
}

} // namespace

TlsIdentity::TlsIdentity()
{
    const std::filesystem::path &folder = folder_.path();
    openssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days",
                     "2", "-subj", "/CN=Kelvo Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                     "keyUsage=critical,keyCertSign,cRLSign"});
    openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                     "/CN=127.0.0.1"});
    write_file(folder / "server.ext", "basicConstraints=CA:FALSE\n"
                                      "keyUsage=digitalSignature,keyEncipherment\n"
                                      "extendedKeyUsage=serverAuth\n"
                                      "subjectAltName=IP:127.0.0.1\n");
    openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.crt", "-days", "2", "-extfile", "server.ext"});
}

} // namespace kelvo::test
