#include <kelvo_host/utf8_path.hpp>

namespace kelvo::host {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(utf8.data()), utf8.size()));
}

namespace {

std::string bytes_of(const std::u8string &text) {
    return std::string(reinterpret_cast<const char *>(text.data()), text.size());
}

} // namespace

std::string utf8_of(const std::filesystem::path &path) {
    return bytes_of(path.generic_u8string());
}

std::string utf8_of_native(std::filesystem::path::string_type text) {
    // A path keeps the characters it is given as they are.
    return bytes_of(std::filesystem::path(std::move(text)).u8string());
}

} // namespace kelvo::host
