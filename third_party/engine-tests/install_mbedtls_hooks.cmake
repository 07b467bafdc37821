# Included after an engine's project() (CMAKE_PROJECT_INCLUDE) by the engine
# test builds: links the project's mbed TLS hooks into every test program
# whose name matches KELVO_HOOKED_PROGRAMS, once the engine's own CMake files
# have made them. The engine's files stay as they are.
#
#   KELVO_HOOKED_PROGRAMS        a regular expression of program names
#   KELVO_HOOKS_MBEDTLS_INCLUDE  the mbed TLS headers, with the project's
#                                settings, that the engine is built with
#   KELVO_TOOLS_DIR              third_party/tools
#   KELVO_TEST_INCLUDE_DIR       optional: headers of the test build's own,
#                                searched before the engine's
include_guard(GLOBAL)

enable_language(CXX)

if(KELVO_TEST_INCLUDE_DIR)
  include_directories(BEFORE ${KELVO_TEST_INCLUDE_DIR})
endif()

add_library(kelvo_mbedtls_hooks OBJECT
  ${KELVO_TOOLS_DIR}/posix_mbedtls_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_mbedtls_hooks.cpp)
target_include_directories(kelvo_mbedtls_hooks PRIVATE ${KELVO_TOOLS_DIR} ${KELVO_HOOKS_MBEDTLS_INCLUDE})
set_target_properties(kelvo_mbedtls_hooks PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)

# The test programs are made in subfolders; the engines' minimum CMake
# versions predate linking from another folder. A function keeps the policy
# in force where it is defined.
cmake_policy(SET CMP0079 NEW)

function(kelvo_link_hooks directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "${KELVO_HOOKED_PROGRAMS}")
      # The engines link with the plain signature, which cannot be mixed
      # with keywords on one target.
      target_link_libraries(${target} kelvo_mbedtls_hooks)
      set_property(TARGET ${target} PROPERTY LINKER_LANGUAGE CXX)
      set_property(GLOBAL APPEND PROPERTY kelvo_hooked_programs ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kelvo_link_hooks("${subdirectory}")
  endforeach()
endfunction()

function(kelvo_link_hooks_everywhere)
  kelvo_link_hooks("${CMAKE_SOURCE_DIR}")
  get_property(hooked GLOBAL PROPERTY kelvo_hooked_programs)
  if(NOT hooked)
    message(FATAL_ERROR "No test program matches '${KELVO_HOOKED_PROGRAMS}': none would run with the project's mbed TLS hooks.")
  endif()
  list(LENGTH hooked count)
  message(STATUS "The project's mbed TLS hooks are linked into ${count} test programs")
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL kelvo_link_hooks_everywhere)
