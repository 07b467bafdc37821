// Linked into the engines' own test programs: installs the project's mutex
// functions into mbed TLS before the test runner's main, as the plugin does
// before it first uses mbed TLS. Under the project's configuration every
// lock fails until they are installed, and libgit2 cannot even initialize.
// Entropy comes from posix_mbedtls_platform's mbedtls_hardware_poll.
#include "posix_mbedtls_platform.h"

namespace {

struct InstalledMbedtlsHooks {
    InstalledMbedtlsHooks() noexcept { kelvo::tools::install_posix_mbedtls_threading(); }
};

const InstalledMbedtlsHooks installed_hooks;

}  // namespace
