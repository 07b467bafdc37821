// mbed TLS as the stack builds it: locking through mutex functions installed
// at run time, and PSA crypto seeded from mbedtls_hardware_poll alone.
#include <gtest/gtest.h>
#include <mbedtls/threading.h>
#include <psa/crypto.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>

// The settings live in the installed mbedtls_config.h: this file sees them
// without any configuration define of its own.
#if !defined(MBEDTLS_THREADING_C) || !defined(MBEDTLS_THREADING_ALT)
#error "mbed TLS is not built with mutex functions installed at run time"
#endif
#if !defined(MBEDTLS_ENTROPY_HARDWARE_ALT) || !defined(MBEDTLS_NO_PLATFORM_ENTROPY)
#error "mbed TLS is not built with mbedtls_hardware_poll as its only entropy source"
#endif
#if !defined(MBEDTLS_PSA_CRYPTO_C)
#error "mbed TLS is not built with PSA crypto"
#endif

// mbed TLS embeds this handle in its globals and contexts, and the hooks below keep a heap mutex's
// address in its single field.
static_assert(sizeof(mbedtls_threading_mutex_t) == sizeof(void *), "the mutex handle is one pointer");
static_assert(std::is_same_v<decltype(mbedtls_threading_mutex_t::mutex), void *>, "the handle's field is a pointer");

namespace {

// How the test's entropy function answers.
enum class Entropy {
    working,  // fills the buffer
    failing,  // reports an error
    empty,    // reports success but delivers no byte
};

// Lets gtest print the parameter by name in test names and failure messages.
void PrintTo(Entropy mode, std::ostream *out) {
    *out << (mode == Entropy::working ? "working" : mode == Entropy::failing ? "failing" : "empty");
}

// Globals because mbedtls_hardware_poll, defined at the end of the file with C linkage, receives
// no test state; SetUp resets both before each test.
std::atomic<Entropy> entropy_mode{Entropy::working};
std::atomic<int> entropy_calls{0};

// Tallies of the four hooks; TearDown compares them to check that every init was matched by a free
// and every lock by an unlock.
struct MutexCounts {
    std::atomic<int> init{0};
    std::atomic<int> free{0};
    std::atomic<int> lock{0};
    std::atomic<int> unlock{0};
};
MutexCounts counts;

// If allocation fails, the handle stays null and counting_lock and counting_unlock return
// MBEDTLS_ERR_THREADING_MUTEX_ERROR instead of dereferencing it; the init is still counted.
void counting_init(mbedtls_threading_mutex_t *handle) noexcept {
    ++counts.init;
    handle->mutex = new (std::nothrow) std::mutex;
}

// Frees only handles that still hold a mutex and nulls them, so a second free of the same handle
// neither deletes twice nor counts twice.
void counting_free(mbedtls_threading_mutex_t *handle) noexcept {
    if (handle->mutex != nullptr) {
        ++counts.free;
        delete static_cast<std::mutex *>(handle->mutex);
        handle->mutex = nullptr;
    }
}

// The count is taken before blocking, so counts.lock also includes a thread that is still waiting
// for the mutex.
int counting_lock(mbedtls_threading_mutex_t *handle) noexcept {
    if (handle->mutex == nullptr) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    ++counts.lock;
    static_cast<std::mutex *>(handle->mutex)->lock();
    return 0;
}

int counting_unlock(mbedtls_threading_mutex_t *handle) noexcept {
    if (handle->mutex == nullptr) {
        return MBEDTLS_ERR_THREADING_MUTEX_ERROR;
    }
    ++counts.unlock;
    static_cast<std::mutex *>(handle->mutex)->unlock();
    return 0;
}

class MbedTlsPlatform : public testing::Test {
protected:
    // The counters are reset before the hooks are installed, because installing them already
    // initializes mbed TLS's global mutexes through counting_init, as the first test checks.
    void SetUp() override {
        counts.init = 0;
        counts.free = 0;
        counts.lock = 0;
        counts.unlock = 0;
        entropy_calls = 0;
        entropy_mode = Entropy::working;
        mbedtls_threading_set_alt(counting_init, counting_free, counting_lock, counting_unlock);
    }

    // PSA is freed first, while the hooks are still installed, and the global mutexes after it;
    // only then can the init and free counts be compared.
    void TearDown() override {
        mbedtls_psa_crypto_free();
        mbedtls_threading_free_alt();
        // Every mutex made through the hooks went back through them.
        EXPECT_EQ(counts.free.load(), counts.init.load());
        EXPECT_EQ(counts.unlock.load(), counts.lock.load());
    }
};

TEST_F(MbedTlsPlatform, InstallingTheHooksInitializesTheGlobalMutexes) {
    EXPECT_GT(counts.init.load(), 0);
    EXPECT_EQ(counts.free.load(), 0);
}

// psa_crypto_init must draw entropy through mbedtls_hardware_poll and lock through the hooks;
// drawing 32 random bytes then shows that the seeded generator works.
TEST_F(MbedTlsPlatform, WorkingEntropySeedsPsa) {
    ASSERT_EQ(psa_crypto_init(), PSA_SUCCESS);
    EXPECT_GT(entropy_calls.load(), 0) << "PSA was seeded without the entropy function";
    EXPECT_GT(counts.lock.load(), 0) << "PSA took no lock through the installed hooks";

    std::array<std::uint8_t, 32> random{};
    EXPECT_EQ(psa_generate_random(random.data(), random.size()), PSA_SUCCESS);
}

// Inherits MbedTlsPlatform's SetUp and TearDown, so the hooks and the balance checks also cover
// the failing starts.
class MbedTlsWithoutEntropy : public MbedTlsPlatform, public testing::WithParamInterface<Entropy> {};

// No other source steps in: PSA cannot start when the entropy function fails.
TEST_P(MbedTlsWithoutEntropy, PsaFailsToStart) {
    // Set after SetUp has reset the mode to working and before psa_crypto_init polls for entropy.
    entropy_mode = GetParam();
    EXPECT_NE(psa_crypto_init(), PSA_SUCCESS);
    EXPECT_GT(entropy_calls.load(), 0);
}

// One run with a poll that returns an error, one with a poll that reports success but delivers
// zero bytes; both must keep PSA from starting.
INSTANTIATE_TEST_SUITE_P(Stack, MbedTlsWithoutEntropy, testing::Values(Entropy::failing, Entropy::empty),
                         [](const testing::TestParamInfo<Entropy> &param_info) {
                             return std::string(param_info.param == Entropy::failing ? "Failing" : "Empty");
                         });

}  // namespace

// mbed TLS's only entropy source; it has no public prototype.
extern "C" int mbedtls_hardware_poll(void *data, unsigned char *output, std::size_t len,
                                     std::size_t *olen) noexcept;

extern "C" int mbedtls_hardware_poll(void * /*data*/, unsigned char *output, std::size_t len,
                                     std::size_t *olen) noexcept {
    // Counted before the mode check, so failing and empty polls still register as calls, and both
    // leave *olen at 0.
    ++entropy_calls;
    *olen = 0;
    switch (entropy_mode.load()) {
    case Entropy::failing:
        return -1;
    case Entropy::empty:
        return 0;
    case Entropy::working:
        break;
    }
    // Each call of device() yields an unsigned int, of which only the low byte is kept, so filling
    // 32 bytes takes 32 calls.
    static std::random_device device;
    for (std::size_t i = 0; i < len; ++i) {
        output[i] = static_cast<unsigned char>(device());
    }
    *olen = len;
    return 0;
}
