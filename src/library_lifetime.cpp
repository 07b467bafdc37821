#include "library_lifetime.h"

#include <git2.h>
#include <psa/crypto.h>

#include <atomic>

namespace {

// One object of the library's own lifetime: its destructor runs when the
// library is unloaded, after the editor has freed every GitPlugin object.
class LibraryLifetime {
public:
    LibraryLifetime() = default;
    LibraryLifetime(const LibraryLifetime &) = delete;
    LibraryLifetime &operator=(const LibraryLifetime &) = delete;
    ~LibraryLifetime()
    {
        for (std::uint32_t start = orphaned_libgit2_starts.load(); start > 0; --start) {
            git_libgit2_shutdown();
        }
        if (psa_crypto_started.load()) {
            mbedtls_psa_crypto_free();
        }
    }

    // Objects may be freed on any thread.
    std::atomic<std::uint32_t> orphaned_libgit2_starts{0};
    std::atomic<bool> psa_crypto_started{false};
};

LibraryLifetime library_lifetime;

} // namespace

void keep_libgit2_starts_until_unload(std::uint32_t starts) noexcept
{
    library_lifetime.orphaned_libgit2_starts += starts;
}

void keep_psa_crypto_until_unload() noexcept { library_lifetime.psa_crypto_started = true; }
