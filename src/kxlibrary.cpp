// The module entry that the editor calls when it loads the library.
#include <kx/kx_extension.h>

// Until the provider is complete the entry declines, so that an editor that
// loads the library registers nothing from it.
extern "C" __attribute__((visibility("default"))) KXBool git_plugin_init(
    KXInterfaceGetProcAddress /*p_get_proc_address*/, KXClassLibraryPtr /*p_library*/,
    KXInitialization * /*r_initialization*/) noexcept {
    return KX_FALSE;
}

// The entry has exactly the type the editor calls it through.
[[maybe_unused]] static constexpr KXInitializationFunction entry_type_check = &git_plugin_init;
