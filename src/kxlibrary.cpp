// The module entry: the library's only export, and the initializer and
// terminator that the binding library calls per initialization level.
#include "git_plugin.h"
#include "std_mbedtls_platform.h"

#include <kelvo/class_db.hpp>
#include <kelvo/init_object.hpp>
#include <kelvo/utility_functions.hpp>

#include <kx/kx_extension.h>

#include <cstdint>

using kelvo::ModuleInitializationLevel;

namespace {
constexpr const char *source_file = "kelvo-git-plugin/src/kxlibrary";
constexpr std::int32_t ssl_setup_failure_line = 18;
} // namespace

// mbed TLS must be up, with its locks and its entropy, before anything of the
// provider can run; without it GitPlugin is not registered at all.
void initialize_git_plugin_module(ModuleInitializationLevel level)
{
    if (level != kelvo::MODULE_INITIALIZATION_LEVEL_EDITOR) {
        return;
    }
    if (setup_mbedtls_platform() != 0) {
        kelvo::_err_print_error("initialize_git_plugin_module", source_file, ssl_setup_failure_line,
                                "GitPlugin: Failed to initialize SSL library");
        return;
    }
    kelvo::ClassDB::register_class<GitPlugin>();
}

// Runs before the binding library unregisters the class at this level. A
// failed set-up left the hooks installed and the global mutexes initialized,
// so the teardown is right in that case too.
void terminate_git_plugin_module(ModuleInitializationLevel level)
{
    if (level != kelvo::MODULE_INITIALIZATION_LEVEL_EDITOR) {
        return;
    }
    teardown_mbedtls_platform();
}

extern "C" KELVO_EXPORT KXBool git_plugin_init(KXInterfaceGetProcAddress p_get_proc_address,
                                               KXClassLibraryPtr p_library,
                                               KXInitialization *r_initialization) noexcept
{
    kelvo::InitObject init(p_get_proc_address, p_library, r_initialization);
    init.register_initializer(initialize_git_plugin_module);
    init.register_terminator(terminate_git_plugin_module);
    init.set_minimum_library_initialization_level(kelvo::MODULE_INITIALIZATION_LEVEL_EDITOR);
    return init.init();
}
