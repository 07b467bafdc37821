// A fresh folder under the system's temporary directory, removed with
// everything in it when the object ends. Fixtures live there, never inside
// the clone or the build tree.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo::host::test {

class TempFolder {
public:
    explicit TempFolder(const std::string &prefix = "kelvo-host-test");
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder();

    const std::filesystem::path &path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &content);

} // namespace kelvo::host::test
