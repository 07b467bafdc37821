// Loading a library: dlopen on Linux, LoadLibraryW on Windows.
#include "os.hpp"

#include <kelvo_host/utf8_path.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kelvo::host::os {

#ifdef _WIN32

namespace {

// GetLastError is read first, before any other call can overwrite it. FormatMessageW allocates the
// text, which is copied and then released with LocalFree. When no message exists the result is
// "error N".
std::string last_loader_error() {
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "error " + std::to_string(code);
    }
    std::wstring message(text, length);
    LocalFree(text);
    // System messages end in CR LF and sometimes a space; trimming them keeps the " (error N)"
    // suffix on the same line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return utf8_of_native(std::move(message)) + " (error " + std::to_string(code) + ")";
}

} // namespace

std::shared_ptr<void> load_library(const std::filesystem::path &path, std::string &error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        error = last_loader_error();
        return nullptr;
    }
    // The deleter frees the module when the last shared_ptr copy goes. A failed load returns an
    // empty pointer, so no deleter runs.
    return std::shared_ptr<void>(module, [](void *loaded) { FreeLibrary(static_cast<HMODULE>(loaded)); });
}

void *find_export(void *library, const std::string &name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

#else

std::shared_ptr<void> load_library(const std::filesystem::path &path, std::string &error) {
    // Clearing dlerror first makes the message read after a failure belong to this dlopen and not
    // to an earlier call.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at
    // its first call. RTLD_LOCAL keeps the library's symbols from resolving libraries loaded
    // later.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
        return nullptr;
    }
    return std::shared_ptr<void>(handle, [](void *mapped) { dlclose(mapped); });
}

void *find_export(void *library, const std::string &name) {
    // Clears any stale error. A null answer is then simply "not found" to callers.
    dlerror();
    return dlsym(library, name.c_str());
}

#endif

} // namespace kelvo::host::os
