# How a plugin library is linked: it exports exactly the editor's entry point,
# git_plugin_init, and may leave nothing undefined that its own link does not
# provide.
#
# The entry point itself must be declared with KELVO_EXPORT: default
# visibility on Linux, where a linker version script hides and localizes
# everything else; dllexport on Windows, where a DLL exports only what is so
# marked once anything is (the stack's static libraries carry no export
# directives, build-stack.sh removes them), and the C and C++ runtimes are
# linked in so that the DLL needs nothing but Windows' own DLLs.

set(KELVO_PLUGIN_EXPORTS_MAP "${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map")

function(kelvo_plugin_exports target)
  if(WIN32)
    # kelvo-git-plugin.dll, without the "lib" of the toolchain's default.
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE -static "LINKER:--no-undefined")
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${KELVO_PLUGIN_EXPORTS_MAP}")
  # Hidden visibility alone still lets symbols of static archives and of the
  # C++ runtime's inline parts through; the version script does not.
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${KELVO_PLUGIN_EXPORTS_MAP}"
    "LINKER:--exclude-libs,ALL"
    "LINKER:-z,relro,-z,now")
  # clang links the sanitizers' runtime into the program only; a plugin of a
  # clang sanitizer build takes it from the fuzzer that loads it.
  if(NOT KELVO_FUZZ)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
