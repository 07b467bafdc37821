# How a plugin library is linked: it exports exactly the editor's entry point,
# git_plugin_init (through a linker version script, with every other symbol
# hidden and local), and may leave nothing undefined that its own link does not
# provide.
#
# The entry point itself must be declared with default visibility.

set(KELVO_PLUGIN_EXPORTS_MAP "${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map")

function(kelvo_plugin_exports target)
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
