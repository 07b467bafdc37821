// A file opened through FileAccess.open: a reference-counted editor object
// that owns its descriptor; destroying the object closes the file.
#pragma once

#include "../object.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace kelvo::host::detail {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor &&other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return descriptor_; }
    bool valid() const noexcept { return descriptor_ >= 0; }
    // Closes the file; answers the close's own errno, 0 when it went well.
    int reset() noexcept;

private:
    int descriptor_;
};

class FileAccessObject final : public Object {
public:
    FileAccessObject(const CoreClass &core_class, KXObjectID id, FileDescriptor file, std::string path) noexcept;

    const std::string &path() const noexcept { return path_; }
    // Reports its own failures; false when not everything was written.
    bool write(const std::uint8_t *bytes, std::size_t count, std::string_view method);
    void close();

private:
    FileDescriptor file_;
    std::string path_;
};

} // namespace kelvo::host::detail
