#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::test {

// A fresh folder under the system's temporary directory, removed with all it
// holds when the object ends. Fixture repositories live in one of these, never
// inside the clone or the build tree, because repository discovery climbs to
// parent folders and would otherwise find the project's own repository.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "kelvo-test");
    ~TempDir();

    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    [[nodiscard]] const std::filesystem::path &path() const noexcept { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path &relative) const
    {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

// Small file helpers for fixtures: whole files, bytes as they are.
void write_file(const std::filesystem::path &file, std::string_view content);
[[nodiscard]] std::string read_file(const std::filesystem::path &file);

} // namespace kelvo::test
