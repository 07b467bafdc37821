// Prints what the third-party stack was built with: the versions of its parts
// and libgit2's features with their back ends. Given the plugin's path, also
// loads the plugin as the editor does and finds its entry point.
//
//   kelvo-stack-report [PLUGIN]
#include "posix_mbedtls_platform.h"

#include <dlfcn.h>
#include <git2.h>
#include <libssh2.h>
#include <llhttp.h>
#include <mbedtls/version.h>
#include <zlib.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Feature {
    git_feature_t flag;
    const char *name;
};

constexpr std::array features{
    Feature{GIT_FEATURE_THREADS, "threads"},
    Feature{GIT_FEATURE_HTTPS, "https"},
    Feature{GIT_FEATURE_SSH, "ssh"},
    Feature{GIT_FEATURE_NSEC, "nsec"},
    Feature{GIT_FEATURE_HTTP_PARSER, "http-parser"},
    Feature{GIT_FEATURE_REGEX, "regex"},
    Feature{GIT_FEATURE_I18N, "i18n"},
    Feature{GIT_FEATURE_AUTH_NTLM, "ntlm"},
    Feature{GIT_FEATURE_AUTH_NEGOTIATE, "negotiate"},
    Feature{GIT_FEATURE_COMPRESSION, "compression"},
    Feature{GIT_FEATURE_SHA1, "sha1"},
    Feature{GIT_FEATURE_SHA256, "sha256"},
};

void print_stack() {
    int major = 0;
    int minor = 0;
    int revision = 0;
    if (git_libgit2_version(&major, &minor, &revision) != 0) {
        std::puts("libgit2: version unknown");
    } else {
        std::printf("libgit2 %d.%d.%d\n", major, minor, revision);
    }
    const int enabled = git_libgit2_features();
    for (const Feature &feature : features) {
        if ((enabled & feature.flag) != 0) {
            const char *backend = git_libgit2_feature_backend(feature.flag);
            std::printf("  feature %-12s %s\n", feature.name, backend != nullptr ? backend : "");
        } else if (feature.flag == GIT_FEATURE_SHA256) {
            // SHA-256 hashing itself goes through mbed TLS; the flag stands for
            // SHA-256 repositories, which libgit2 1.9 still calls experimental.
            std::printf("  feature %-12s (SHA-256 repositories are experimental, not built)\n", feature.name);
        } else {
            std::printf("  feature %-12s (not built)\n", feature.name);
        }
    }

    std::array<char, 32> mbedtls_version{};
    mbedtls_version_get_string(mbedtls_version.data());
    std::printf("mbed TLS %s\n", mbedtls_version.data());
    std::printf("libssh2 %s\n", libssh2_version(0));
    std::printf("llhttp %d.%d.%d\n", LLHTTP_VERSION_MAJOR, LLHTTP_VERSION_MINOR, LLHTTP_VERSION_PATCH);
    std::printf("zlib %s\n", zlibVersion());
    std::array<char, 64> pcre2_version{};
    if (pcre2_config(PCRE2_CONFIG_VERSION, pcre2_version.data()) > 0) {
        std::printf("PCRE2 %s\n", pcre2_version.data());
    }
}

// Loads the plugin the way the editor does and looks its entry point up.
bool check_plugin(const char *path) {
    void *plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return false;
    }
    const bool has_entry = dlsym(plugin, "git_plugin_init") != nullptr;
    // libgit2 is linked in statically and must stay out of sight.
    const bool hides_libgit2 = dlsym(plugin, "git_libgit2_init") == nullptr;
    std::printf("plugin %s\n  loaded with dlopen\n  git_plugin_init: %s\n  git_libgit2_init: %s\n", path,
                has_entry ? "exported" : "MISSING", hides_libgit2 ? "hidden" : "EXPORTED");
    dlclose(plugin);
    return has_entry && hides_libgit2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [PLUGIN]\n", argv[0]);
        return 2;
    }
    kelvo::tools::install_posix_mbedtls_threading();
    print_stack();
    // Starting libgit2 seeds mbed TLS and loads the default certificates.
    bool ok = git_libgit2_init() > 0;
    std::printf("libgit2 start-up: %s\n", ok ? "ok" : git_error_last()->message);
    if (ok) {
        git_libgit2_shutdown();
    }
    if (argc == 2) {
        ok = check_plugin(argv[1]) && ok;
    }
    kelvo::tools::free_posix_mbedtls_threading();
    return ok ? 0 : 1;
}
