// The extension's start: resolves the editor's functions, checks the
// editor's interface version, and hands the editor the per-level functions
// through which the extension's initializer and terminator are reached.
//
//   extern "C" KELVO_EXPORT KXBool my_extension_init(KXInterfaceGetProcAddress p_get_proc_address,
//                                                     KXClassLibraryPtr p_library, KXInitialization *r_initialization)
//   {
//       kelvo::InitObject init_obj(p_get_proc_address, p_library, r_initialization);
//       init_obj.register_initializer(initialize_my_module);
//       init_obj.register_terminator(terminate_my_module);
//       init_obj.set_minimum_library_initialization_level(kelvo::MODULE_INITIALIZATION_LEVEL_EDITOR);
//       return init_obj.init();
//   }
#pragma once

#include <kx/kx_extension.h>

// Marks the extension's entry function as the library's export; everything
// else stays hidden.
#ifdef _WIN32
#define KELVO_EXPORT __declspec(dllexport)
#else
#define KELVO_EXPORT __attribute__((visibility("default")))
#endif

namespace kelvo {

enum ModuleInitializationLevel {
    MODULE_INITIALIZATION_LEVEL_CORE = KX_INITIALIZATION_CORE,
    MODULE_INITIALIZATION_LEVEL_SERVERS = KX_INITIALIZATION_SERVERS,
    MODULE_INITIALIZATION_LEVEL_SCENE = KX_INITIALIZATION_SCENE,
    MODULE_INITIALIZATION_LEVEL_EDITOR = KX_INITIALIZATION_EDITOR,
    MODULE_INITIALIZATION_LEVEL_MAX = KX_MAX_INITIALIZATION_LEVEL,
};

class InitObject {
public:
    using Callback = void (*)(ModuleInitializationLevel p_level);

    InitObject(KXInterfaceGetProcAddress p_get_proc_address, KXClassLibraryPtr p_library,
               KXInitialization *r_initialization) noexcept;

    // Runs at each initialization level, before the binding's own work for
    // that level.
    void register_initializer(Callback p_initializer) noexcept;
    // Runs at each deinitialization level, before the binding unregisters
    // the classes registered at that level.
    void register_terminator(Callback p_terminator) noexcept;
    void set_minimum_library_initialization_level(ModuleInitializationLevel p_level) noexcept;

    // True when the extension may be used: the editor's interface is not
    // older than the one this binding was built for and offers every
    // function the binding needs; the initialization record is then filled
    // in. Otherwise false, with the reason in the editor's error log (or on
    // standard error when the editor cannot even print). After a successful
    // init, a further one only fills the record again.
    KXBool init() const noexcept;

private:
    KXInterfaceGetProcAddress get_proc_address_;
    KXClassLibraryPtr library_;
    KXInitialization *initialization_;
    Callback initializer_ = nullptr;
    Callback terminator_ = nullptr;
    ModuleInitializationLevel minimum_level_ = MODULE_INITIALIZATION_LEVEL_CORE;
};

} // namespace kelvo
