// The system's trusted root certificates: Debian's bundle file on Linux, the
// root certificate store on Windows, which mbed TLS cannot read itself, as
// PEM text.
#include "os.hpp"

#ifdef _WIN32
#include <windows.h>

#include <wincrypt.h>
#endif

#include <array>
#include <fstream>

namespace kelvo::host::os {

std::optional<std::string> read_certificate_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    std::array<char, 16384> chunk{};
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    if (!file.eof() || file.bad()) {
        return std::nullopt;
    }
    return text;
}

#ifdef _WIN32

namespace {

// One certificate's DER bytes as a PEM block with "\n" line ends; a
// certificate that cannot be encoded is left out.
void append_pem(const CERT_CONTEXT &certificate, std::string &pem) {
    constexpr DWORD format = CRYPT_STRING_BASE64HEADER | CRYPT_STRING_NOCR;
    DWORD size = 0;
    if (!CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, format, nullptr, &size) ||
        size == 0) {
        return;
    }
    std::string block(size, '\0');
    if (!CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, format, block.data(), &size)) {
        return;
    }
    // The second call answers the length without the terminating NUL.
    block.resize(size);
    pem += block;
}

} // namespace

std::optional<std::string> system_ca_certificates() {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) {
        return std::nullopt;
    }
    std::string pem;
    const CERT_CONTEXT *certificate = nullptr;
    while ((certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr) {
        if ((certificate->dwCertEncodingType & X509_ASN_ENCODING) != 0) {
            append_pem(*certificate, pem);
        }
    }
    CertCloseStore(store, 0);
    return pem;
}

#else

std::optional<std::string> system_ca_certificates() {
    return read_certificate_file("/etc/ssl/certs/ca-certificates.crt");
}

#endif

} // namespace kelvo::host::os
