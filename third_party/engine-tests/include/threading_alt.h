/*
 * For mbed TLS's test programs only: under MBEDTLS_THREADING_ALT, mbed TLS's
 * test framework includes "threading_alt.h" from its include path and
 * expects it to define the handle of a test thread. The library's own
 * threading_alt.h, the project's, stays as it is (mbed TLS's headers find it
 * beside threading.h); this one adds the test thread for the programs.
 */
#ifndef KELVO_ENGINE_TESTS_THREADING_ALT_H
#define KELVO_ENGINE_TESTS_THREADING_ALT_H

#include <mbedtls/threading_alt.h>

#include <pthread.h>

typedef struct mbedtls_test_thread_t {
    pthread_t thread;
} mbedtls_test_thread_t;

#endif
