#pragma once

namespace kelvo::host::cli {

// Keeps the memory that freed answers leave with the process, for the next
// call to reuse (see allocator_policy.cpp).
void keep_freed_memory_for_reuse() noexcept;

} // namespace kelvo::host::cli
