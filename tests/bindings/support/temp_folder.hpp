// A fresh folder under the system's temporary directory for one test (the
// editor's project folder, files the services write), removed with all it
// holds when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::bindings_test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path &p_file);
void write_file(const std::filesystem::path &p_file, std::string_view p_content);

} // namespace kelvo::bindings_test
