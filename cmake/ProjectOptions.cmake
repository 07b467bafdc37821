# Build settings shared by the project's own targets (not the third-party stack).

option(KELVO_SANITIZE "Build the project's own code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Warnings are errors in the project's own code.
function(kelvo_project_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wunused -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
    -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's optimizer reports null dereferences inside libstdc++'s own
    # inlined code (std::vector and std::basic_string growth paths) that
    # cannot happen, and the reports move with every inlining decision. The
    # optimized builds keep the diagnostic as a warning; the Debug build,
    # which the tests use, keeps it an error, so the project's own code is
    # still held to it.
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-error=null-dereference>)
  endif()
  if(KELVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees through the sanitizers' instrumentation badly
    # and reports uninitialized uses inside the standard library (std::regex,
    # std::function) that the plain build, which keeps the warning, does not.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # libgit2's option initializers (GIT_*_OPTIONS_INIT) set the version
    # field alone by design; clang reports every use of them.
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
endfunction()

if(KELVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

option(KELVO_FUZZ "Build the libFuzzer target (clang, with the sanitizers) and what it drives with coverage" OFF)
if(KELVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT KELVO_SANITIZE)
    message(FATAL_ERROR "KELVO_FUZZ needs clang and KELVO_SANITIZE=ON (see scripts/test.d/40-fuzz.sh).")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

option(KELVO_SANITIZE_THREAD "Build the project's own code and the third-party stack with ThreadSanitizer" OFF)
if(KELVO_SANITIZE_THREAD)
  if(KELVO_SANITIZE)
    message(FATAL_ERROR "KELVO_SANITIZE_THREAD and KELVO_SANITIZE cannot be combined.")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PluginExports.cmake)
