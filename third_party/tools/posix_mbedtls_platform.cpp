/*
 * Backs mbed TLS's four mutex hooks with heap-allocated POSIX mutexes, whose addresses are kept in
 * the handle's single pointer, and fills mbedtls_hardware_poll from getrandom. A handle without a
 * mutex, whether never initialized, failed or already freed, makes lock and unlock return
 * MBEDTLS_ERR_THREADING_MUTEX_ERROR and makes free do nothing. install_posix_mbedtls_threading
 * must run before mbed TLS is used, and free_posix_mbedtls_threading only after the rest of mbed
 * TLS is done.
 */
#include "posix_mbedtls_platform.h"

#include <mbedtls/threading.h>
#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <new>

namespace {

pthread_mutex_t *mutex_of(mbedtls_threading_mutex_t *handle) noexcept {
    return handle == nullptr ? nullptr : static_cast<pthread_mutex_t *>(handle->mutex);
}

// mbed TLS's init hook cannot report failure; a handle left without a mutex
// makes every later lock answer an error instead.
void posix_mutex_init(mbedtls_threading_mutex_t *handle) noexcept {
    if (handle == nullptr) {
        return;
    }
    // Cleared first so that the handle is null on every failure path below.
    handle->mutex = nullptr;
    auto *mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex != nullptr && pthread_mutex_init(mutex, nullptr) == 0) {
        handle->mutex = mutex;
    } else {
        // Also reached when pthread_mutex_init failed, so an allocated but uninitialized mutex is
        // deleted without pthread_mutex_destroy.
        delete mutex;
    }
}

void posix_mutex_free(mbedtls_threading_mutex_t *handle) noexcept {
    pthread_mutex_t *mutex = mutex_of(handle);
    if (mutex == nullptr) {
        return;
    }
    pthread_mutex_destroy(mutex);
    delete mutex;
    // Nulled so that a second free of the same handle does nothing.
    handle->mutex = nullptr;
}

int posix_mutex_lock(mbedtls_threading_mutex_t *handle) noexcept {
    pthread_mutex_t *mutex = mutex_of(handle);
    if (mutex == nullptr || pthread_mutex_lock(mutex) != 0) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    return 0;
}

int posix_mutex_unlock(mbedtls_threading_mutex_t *handle) noexcept {
    pthread_mutex_t *mutex = mutex_of(handle);
    if (mutex == nullptr || pthread_mutex_unlock(mutex) != 0) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    return 0;
}

}  // namespace

namespace kelvo::tools {

void install_posix_mbedtls_threading() noexcept {
    mbedtls_threading_set_alt(posix_mutex_init, posix_mutex_free, posix_mutex_lock, posix_mutex_unlock);
}

void free_posix_mbedtls_threading() noexcept { mbedtls_threading_free_alt(); }

}  // namespace kelvo::tools

// mbed TLS's only entropy source in this configuration. It has no public
// prototype, hence the declaration with C linkage here.
extern "C" int mbedtls_hardware_poll(void *data, unsigned char *output, std::size_t len,
                                     std::size_t *olen) noexcept;

extern "C" int mbedtls_hardware_poll(void * /*data*/, unsigned char *output, std::size_t len,
                                     std::size_t *olen) noexcept {
    *olen = 0;
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so each pass requests the rest starting at
    // output + filled; an interrupted call is retried, and any other error returns -1 with *olen
    // still 0.
    while (filled < len) {
        const ssize_t got = getrandom(output + filled, len - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        filled += static_cast<std::size_t>(got);
    }
    *olen = len;
    return 0;
}
