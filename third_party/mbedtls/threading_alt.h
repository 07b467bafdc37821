/*
 * mbed TLS's mutex handle, installed beside mbedtls/threading.h. mbed TLS
 * keeps these handles inside its globals and contexts and passes them to the
 * mutex functions installed at run time; the handle only carries the address
 * of a mutex that those functions allocate, or NULL while it holds none.
 */
#ifndef KELVO_MBEDTLS_THREADING_ALT_H
#define KELVO_MBEDTLS_THREADING_ALT_H

typedef struct mbedtls_threading_mutex_t {
    void *mutex;
} mbedtls_threading_mutex_t;

#endif
