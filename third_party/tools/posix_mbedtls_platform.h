// A stand-in for the plugin's mbed TLS platform layer, for the project's own
// tools and tests that use the third-party stack outside the editor: POSIX
// mutexes behind mbed TLS's mutex functions, and the kernel's random source
// behind mbedtls_hardware_poll (defined by posix_mbedtls_platform.cpp). The
// plugin has its own layer, which draws entropy from the editor.
#pragma once

namespace kelvo::tools {

// Installs the mutex functions into mbed TLS. Once, before mbed TLS, PSA or
// libgit2 is used: until then every lock in mbed TLS fails.
void install_posix_mbedtls_threading() noexcept;

// Frees mbed TLS's global mutexes; after everything else of mbed TLS.
void free_posix_mbedtls_threading() noexcept;

}  // namespace kelvo::tools
