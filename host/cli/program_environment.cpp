/*
 * Splits into two sets of the same five definitions, chosen by _WIN32. On Windows the arguments,
 * module path and environment are read in UTF-16 and turned into UTF-8 through utf8_of_native, and
 * the standard streams are switched to binary. On Linux the narrow forms already are UTF-8 and
 * pass through as they are.
 */
#include "program_environment.hpp"

#include <kelvo_host/utf8_path.hpp>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#else
#include <cstdlib>
#include <system_error>
#endif

namespace kelvo::host::cli {

#ifdef _WIN32

const char *const plugin_file_name = "kelvo-git-plugin.dll";

std::vector<std::string> utf8_arguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // When the wide command line cannot be split, the narrow argv is used as given.
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8_of_native(wide[i]));
    }
    // CommandLineToArgvW allocates the array as one block, released by LocalFree only after every
    // string has been copied.
    LocalFree(wide);
    return arguments;
}

std::filesystem::path own_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    // A length equal to the buffer size means the path was cut short, so the buffer doubles (260,
    // 520, 1040, ...) until the whole path fits; 0 is a failure and gives the empty path.
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string environment_text(const char *name) {
    // The name goes to UTF-16 through path_from_utf8, so names outside the ANSI code page reach
    // _wgetenv intact.
    const std::wstring wide_name = path_from_utf8(name).native();
    const wchar_t *value = _wgetenv(wide_name.c_str());
    return value != nullptr ? utf8_of_native(value) : std::string();
}

void prepare_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

#else

const char *const plugin_file_name = "libkelvo-git-plugin.so";

std::vector<std::string> utf8_arguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path own_path() {
    std::error_code error;
    // /proc/self/exe links to the running executable; any failure, such as no /proc, gives the
    // empty path instead of throwing.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::string environment_text(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void prepare_standard_streams() {}

#endif

} // namespace kelvo::host::cli
