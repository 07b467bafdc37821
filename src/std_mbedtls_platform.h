#pragma once

#include <mbedtls/threading.h>

// The platform layer the provider lends to mbed TLS: its mutexes and its only
// source of entropy (mbedtls_hardware_poll, which mbed TLS's configuration
// requires under that name and declares itself).

// Installs the four mutex hooks, which initialize mbed TLS's global mutexes at
// once, then initializes PSA crypto, which seeds its random generator from
// the editor's entropy. Answers psa_crypto_init's status: 0 is success.
int setup_mbedtls_platform();

// Frees mbed TLS's global mutexes through the free hook. The hooks stay
// installed and PSA crypto stays up until the library is unloaded.
void teardown_mbedtls_platform();

// The hooks, each on a handle that holds the address of a heap mutex or null.
void platform_mutex_init(mbedtls_threading_mutex_t *mutex) noexcept;
void platform_mutex_free(mbedtls_threading_mutex_t *mutex) noexcept;
int platform_mutex_lock(mbedtls_threading_mutex_t *mutex) noexcept;
int platform_mutex_unlock(mbedtls_threading_mutex_t *mutex) noexcept;
