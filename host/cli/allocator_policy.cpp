#include "allocator_policy.hpp"

#include <cstdlib> // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvo::host::cli {

// Each call of an editor session allocates and frees about the same large
// blocks again (a whole buffer and its copies for a line diff, thousands of
// records for a diff or a history). glibc hands large blocks back to the
// system when they are freed (its mmap threshold) and trims the heap, so the
// next call faults every page in afresh: for a line diff that cost several
// times the diff itself. An editor keeps its memory; so does the host. The
// peak stays what the largest call needs.
void keep_freed_memory_for_reuse() noexcept {
#if defined(__GLIBC__)
    constexpr int largest_heap_block = 32 * 1024 * 1024; // glibc's ceiling for this setting
    constexpr int kept_free_top = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, largest_heap_block);
    mallopt(M_TRIM_THRESHOLD, kept_free_top);
#endif
}

} // namespace kelvo::host::cli
