/*
 * Supplies mbed TLS with pthread-backed mutex hooks and with entropy drawn from the editor's OS
 * singleton. setup_mbedtls_platform installs the four hooks before psa_crypto_init, so the global
 * mutexes exist when PSA starts and seeds its generator through mbedtls_hardware_poll. Every hook
 * goes through held_mutex, which maps a null handle, or a handle whose init left no mutex, to
 * null. On such a handle lock and unlock answer MBEDTLS_ERR_THREADING_MUTEX_ERROR, and free does
 * nothing.
 */
#include "std_mbedtls_platform.h"

#include "library_lifetime.h"

#include <kelvo/error_macros.hpp>
#include <kelvo/os.hpp>
#include <kelvo/packed_byte_array.hpp>

#include <mbedtls/entropy.h>
#include <psa/crypto.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <new>

using kelvo::OS;
using kelvo::PackedByteArray;

namespace {

// Source name and line numbers handed to the _AT error macros in mbedtls_hardware_poll, as the
// location their reports carry.
constexpr const char *source_file = "kelvo-git-plugin/src/std_mbedtls_platform";
constexpr int missing_os_line = 49;
constexpr int short_entropy_line = 51;

// One check covers both cases: a null handle and a handle whose init stored null.
pthread_mutex_t *held_mutex(const mbedtls_threading_mutex_t *handle) noexcept
{
    return handle == nullptr ? nullptr : static_cast<pthread_mutex_t *>(handle->mutex);
}

} // namespace

void platform_mutex_init(mbedtls_threading_mutex_t *mutex) noexcept
{
    if (mutex == nullptr) {
        return;
    }
    // mbed TLS's init hook cannot report failure; a handle left without a
    // mutex makes every later lock and unlock answer the threading error.
    auto *created = new (std::nothrow) pthread_mutex_t;
    // A failed pthread_mutex_init leaves the storage unusable, so it is released and the handle is
    // given null.
    if (created != nullptr && pthread_mutex_init(created, nullptr) != 0) {
        delete created;
        created = nullptr;
    }
    mutex->mutex = created;
}

void platform_mutex_free(mbedtls_threading_mutex_t *mutex) noexcept
{
    pthread_mutex_t *held = held_mutex(mutex);
    if (held == nullptr) {
        return;
    }
    // Destroy comes before delete. Clearing the field afterwards makes a second free of the same
    // handle return early.
    pthread_mutex_destroy(held);
    delete held;
    mutex->mutex = nullptr;
}

int platform_mutex_lock(mbedtls_threading_mutex_t *mutex) noexcept
{
    pthread_mutex_t *held = held_mutex(mutex);
    if (held == nullptr || pthread_mutex_lock(held) != 0) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    return 0;
}

int platform_mutex_unlock(mbedtls_threading_mutex_t *mutex) noexcept
{
    pthread_mutex_t *held = held_mutex(mutex);
    if (held == nullptr) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    pthread_mutex_unlock(held);
    return 0;
}

int setup_mbedtls_platform()
{
    mbedtls_threading_set_alt(platform_mutex_init, platform_mutex_free, platform_mutex_lock, platform_mutex_unlock);
    keep_psa_crypto_until_unload();
    return psa_crypto_init();
}

void teardown_mbedtls_platform() { mbedtls_threading_free_alt(); }

// mbed TLS names the parameters data, output, len and olen; the entropy comes
// from the editor, which may be asked from any thread that does TLS work.
extern "C" int mbedtls_hardware_poll(void *p_data, unsigned char *p_output, size_t len, size_t *p_written) noexcept
{
    (void)p_data;
    *p_written = 0;
    // Without the OS singleton the call answers -1, with *p_written still 0.
    ERR_FAIL_NULL_V_AT(source_file, missing_os_line, OS::get_singleton(), -1);
    const std::int64_t p_output_size = static_cast<std::int64_t>(len);
    const PackedByteArray rnd = OS::get_singleton()->get_entropy(static_cast<std::int32_t>(len));
    // A buffer of any other length fails rather than being copied in part. For len 32, an answer
    // of 31 bytes stops here.
    ERR_FAIL_COND_V_AT(source_file, short_entropy_line, rnd.size() != p_output_size, -1);
    // With len 0 nothing is copied, so rnd.ptr() is not read.
    if (len > 0) {
        std::memcpy(p_output, rnd.ptr(), len);
    }
    *p_written = len;
    return 0;
}
