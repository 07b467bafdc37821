// Files for FileAccess and DirAccess: POSIX descriptors on Linux, the C
// runtime's wide-path descriptors in binary mode on Windows.
#include "os.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kelvo::host::os {

namespace {

// Both flags give O_RDWR, write alone O_WRONLY, and anything else, including a mode with neither
// flag, O_RDONLY. create_and_truncate adds O_CREAT | O_TRUNC, so {write, create_and_truncate}
// becomes O_WRONLY | O_CREAT | O_TRUNC.
int access_flags(FileMode mode) noexcept {
    int flags = mode.read && mode.write ? O_RDWR : mode.write ? O_WRONLY : O_RDONLY;
    if (mode.create_and_truncate) {
        flags |= O_CREAT | O_TRUNC;
    }
    return flags;
}

} // namespace

#ifdef _WIN32

int open_file(const std::filesystem::path &path, FileMode mode) {
    // _O_NOINHERIT keeps child processes from inheriting the descriptor. The permission bits only
    // matter when the file gets created.
    return _wopen(path.c_str(), access_flags(mode) | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

std::ptrdiff_t write_file(int descriptor, const std::uint8_t *bytes, std::size_t count) {
    // _write takes an unsigned int count and answers an int, so one call writes at most INT_MAX
    // bytes. Callers must loop on short writes, as FileAccessObject::write does.
    const auto chunk = static_cast<unsigned int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
    return _write(descriptor, bytes, chunk);
}

int close_file(int descriptor) {
    return _close(descriptor);
}

int remove_file(const std::filesystem::path &path) {
    return _wremove(path.c_str());
}

#else

int open_file(const std::filesystem::path &path, FileMode mode) {
    // O_CLOEXEC is the counterpart of _O_NOINHERIT; the process umask still narrows 0666 when the
    // file is created.
    return ::open(path.c_str(), access_flags(mode) | O_CLOEXEC, 0666);
}

std::ptrdiff_t write_file(int descriptor, const std::uint8_t *bytes, std::size_t count) {
    return ::write(descriptor, bytes, count);
}

int close_file(int descriptor) {
    return ::close(descriptor);
}

int remove_file(const std::filesystem::path &path) {
    return std::remove(path.c_str());
}

#endif

} // namespace kelvo::host::os
