// Paths are UTF-8 text everywhere inside the host, and become file-system
// paths only where a file is touched. On Windows a std::filesystem::path is
// UTF-16, and its conversions from and to plain strings go through the ANSI
// code page, which loses every character outside it; these go through UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::host {

std::filesystem::path path_from_utf8(std::string_view utf8);

// The path with '/' between its parts, as the editor writes paths on every
// system ("C:/Users/me/project" on Windows).
std::string utf8_of(const std::filesystem::path &path);

// Text in the system's own encoding (UTF-8 on Linux, UTF-16 on Windows), as
// the system's functions answer it, in UTF-8.
std::string utf8_of_native(std::filesystem::path::string_type text);

} // namespace kelvo::host
