// What the host asks of the operating system, each facility in a file of its
// own (os/*.cpp) with its Linux and its Windows implementation side by side.
// Paths come in as UTF-8 (utf8_path.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kelvo::host::os {

// --- Loading a library (library.cpp) ---------------------------------------

// The library mapped into the process, unmapped when the last copy goes; null
// with the loader's reason in `error` when it cannot be loaded.
std::shared_ptr<void> load_library(const std::filesystem::path &path, std::string &error);
// The address of an exported function, or null.
void *find_export(void *library, const std::string &name);

// --- Files (files.cpp) -----------------------------------------------------

// How a file is opened. Always in binary mode: Windows would otherwise write
// every "\n" as "\r\n".
struct FileMode {
    bool read = false;
    bool write = false;
    bool create_and_truncate = false;
};

// A descriptor, or -1 with errno set.
int open_file(const std::filesystem::path &path, FileMode mode);
// The bytes written (possibly fewer than asked), or -1 with errno set.
std::ptrdiff_t write_file(int descriptor, const std::uint8_t *bytes, std::size_t count);
// 0, or -1 with errno set.
int close_file(int descriptor);
// Removes a file; 0, or -1 with errno set.
int remove_file(const std::filesystem::path &path);

// --- Random bytes (random_source.cpp) --------------------------------------

// Fills the bytes from the system's cryptographic random source; false, with
// the reason in `error`, when it fails.
bool fill_random(std::uint8_t *bytes, std::size_t count, std::string &error);

// --- Trusted certificates (certificate_store.cpp) --------------------------

// The system's trusted root certificates as PEM text: Debian's bundle on
// Linux, the root store on Windows; nothing when they cannot be read.
std::optional<std::string> system_ca_certificates();

// Every certificate of a PEM file, or nothing when it cannot be read.
std::optional<std::string> read_certificate_file(const std::filesystem::path &path);

} // namespace kelvo::host::os
