#pragma once

#include <cstdint>

// What the provider starts lives in the library's own memory: whatever is
// still up when the editor unloads the library would be lost with it, once
// per load. These are ended when the library is unloaded, in this order: the
// libgit2 starts of GitPlugin objects that were freed without _shut_down
// (their TLS state rests on PSA crypto), then PSA crypto.

// A freed GitPlugin hands over the libgit2 starts it still held; libgit2
// stays started until the library is unloaded.
void keep_libgit2_starts_until_unload(std::uint32_t starts) noexcept;

// PSA crypto stays up after the terminator's teardown until the library is
// unloaded; also after a failed start, which may have set up part of it.
void keep_psa_crypto_until_unload() noexcept;
