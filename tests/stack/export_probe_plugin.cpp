// A stand-in plugin built with the real plugin's link recipe, but one that
// pulls in the whole stack and parts of the C++ runtime that tend to leak
// into a dynamic symbol table (template instances, typeinfo of thrown types,
// guard variables of inline statics). The binary checks run on it as well as
// on the real plugin, so the recipe is tested whatever the plugin uses yet.
#include "posix_mbedtls_platform.h"

#include <git2.h>
#include <kx/kx_extension.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

inline std::map<std::string, int> &start_counts() {
    static std::map<std::string, int> counts;
    return counts;
}

bool libgit2_is_1_9() {
    int major = 0;
    int minor = 0;
    int revision = 0;
    if (git_libgit2_version(&major, &minor, &revision) != 0) {
        throw std::runtime_error("libgit2 has no version");
    }
    return major == 1 && minor == 9;
}

}  // namespace

// Answers true when the libgit2 inside it is 1.9 and starts.
extern "C" __attribute__((visibility("default"))) KXBool git_plugin_init(
    KXInterfaceGetProcAddress /*p_get_proc_address*/, KXClassLibraryPtr /*p_library*/,
    KXInitialization * /*r_initialization*/) noexcept {
    try {
        ++start_counts()["calls"];
        kelvo::tools::install_posix_mbedtls_threading();
        const bool started = git_libgit2_init() > 0;
        if (started) {
            git_libgit2_shutdown();
        }
        kelvo::tools::free_posix_mbedtls_threading();
        return started && libgit2_is_1_9() ? KX_TRUE : KX_FALSE;
    } catch (const std::exception &) {
        return KX_FALSE;
    }
}
