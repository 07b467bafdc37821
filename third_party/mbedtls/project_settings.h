/*
 * The project's settings for mbed TLS, appended to mbed TLS's default
 * mbedtls_config.h by build-stack.sh before mbed TLS is built. They live in
 * the installed mbedtls_config.h itself, not in a user-config define: libgit2
 * and libssh2 are built against the installed headers, and a setting that one
 * of them did not see would change struct sizes without a word.
 */

/* Locking goes through four mutex functions that the plugin installs at run
 * time (mbedtls_threading_set_alt); the handle type is in threading_alt.h. */
#define MBEDTLS_THREADING_C
#define MBEDTLS_THREADING_ALT

/* No platform entropy: the only source is mbedtls_hardware_poll, which the
 * plugin defines and which draws its bytes from the editor. */
#define MBEDTLS_ENTROPY_HARDWARE_ALT
#define MBEDTLS_NO_PLATFORM_ENTROPY

/* PSA crypto (psa_crypto_init) is part of mbed TLS's default configuration;
 * TLS 1.3 needs it, and the plugin seeds it at start-up. */
#if !defined(MBEDTLS_PSA_CRYPTO_C)
#error "the project expects PSA crypto in mbed TLS's default configuration"
#endif
