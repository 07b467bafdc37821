// Random bytes: getrandom on Linux, the system's preferred generator of
// BCrypt on Windows.
#include "os.hpp"

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <limits>

namespace kelvo::host::os {

#ifdef _WIN32

bool fill_random(std::uint8_t *bytes, std::size_t count, std::string &error) {
    std::size_t filled = 0;
    while (filled < count) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(count - filled, std::numeric_limits<ULONG>::max()));
        const NTSTATUS status = BCryptGenRandom(nullptr, bytes + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            error = "BCryptGenRandom failed with status " + std::to_string(static_cast<unsigned long>(status));
            return false;
        }
        filled += chunk;
    }
    return true;
}

#else

// getrandom may answer fewer bytes than asked for large requests or be
// interrupted by a signal.
bool fill_random(std::uint8_t *bytes, std::size_t count, std::string &error) {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

#endif

} // namespace kelvo::host::os
