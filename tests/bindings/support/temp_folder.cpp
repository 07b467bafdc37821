/*
 * Makes a uniquely named temporary folder and removes it with its contents, and reads or writes
 * whole files as raw bytes.
 */
#include "temp_folder.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace kelvo::bindings_test {

TempFolder::TempFolder()
{
    std::random_device entropy;
    // create_directory answers false when the name already exists, so a collision draws two new
    // random numbers; after 16 failures the constructor throws.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() /
                               ("kelvo-bindings-test-" + std::to_string(entropy()) + std::to_string(entropy()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; whatever cannot be removed is
    // left in place.
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path &p_file)
{
    std::ifstream in(p_file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path &p_file, std::string_view p_content)
{
    std::ofstream out(p_file, std::ios::binary);
    out << p_content;
}

} // namespace kelvo::bindings_test
