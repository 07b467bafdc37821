/*
 * Makes uniquely named folders under the system's temporary directory, removes them with their
 * contents, and reads and writes whole files in binary mode for the host tests.
 */
#include "temp_folder.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kelvo::host::test {

TempFolder::TempFolder(const std::string &prefix) {
    const std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    if (mkdtemp(name.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = name.data();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error code form of remove_all is used so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    std::array<char, 16384> chunk{};
    // The loop also runs when a read fails after filling only part of the chunk, so the last
    // partial chunk is kept. A file that cannot be opened reads as "".
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    return text;
}

void write_file(const std::filesystem::path &path, const std::string &content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace kelvo::host::test
