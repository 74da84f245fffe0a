# Shared compiler settings for every target of the project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

find_program(ZERUZ_CCACHE ccache)
find_program(ZERUZ_ENV env)
if(ZERUZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZERUZ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZERUZ_CCACHE})
  # ccache caches sources compiled with a precompiled header (the test
  # binaries' GoogleTest header) only with these sloppiness settings; they
  # are added to whatever the user's configuration already has.
  execute_process(COMMAND ${ZERUZ_CCACHE} --get-config sloppiness
    OUTPUT_VARIABLE zeruz_sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "," ";" zeruz_sloppiness "${zeruz_sloppiness}")
  list(APPEND zeruz_sloppiness pch_defines time_macros)
  list(REMOVE_DUPLICATES zeruz_sloppiness)
  list(REMOVE_ITEM zeruz_sloppiness "")
  string(REPLACE ";" "," zeruz_sloppiness "${zeruz_sloppiness}")
  if(ZERUZ_ENV)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ZERUZ_ENV} CCACHE_SLOPPINESS=${zeruz_sloppiness} ${ZERUZ_CCACHE})
  endif()
endif()

# ZERUZ_SANITIZE: "" (none), "address" (ASan + UBSan) or "thread" (TSan).
set(ZERUZ_SANITIZE "" CACHE STRING "Sanitizer build: '', address or thread")
# In sanitizer builds every label can be served by plain malloc so that the
# sanitizer sees each block on its own.
option(ZERUZ_MALLOC_ONLY "Route every memory label to plain malloc" OFF)

# Each test binary links most of the engine; lld links them several times
# faster than the default linker.  Used when the toolchain accepts it
# (scripts/setup.sh installs it); an empty value keeps the default linker.
set(ZERUZ_LINKER lld CACHE STRING "Linker for -fuse-ld= (empty: the toolchain default)")
if(ZERUZ_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${ZERUZ_LINKER}" ZERUZ_LINKER_WORKS_${ZERUZ_LINKER})
  if(ZERUZ_LINKER_WORKS_${ZERUZ_LINKER})
    add_link_options(-fuse-ld=${ZERUZ_LINKER})
  else()
    message(STATUS "Linker ${ZERUZ_LINKER} not usable; keeping the default linker")
  endif()
endif()

# Unity builds compile a library's or a test binary's sources a batch at a
# time, parsing the headers they share once per batch instead of once per
# file.  scripts/test.sh (CI) turns them on; off by default for quicker
# rebuilds of one edited file.
option(ZERUZ_UNITY_BUILD "Compile engine libraries and test binaries in batches of sources" OFF)
set(ZERUZ_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

set(ZERUZ_WARNINGS -Wall -Wextra)
set(ZERUZ_SANITIZER_FLAGS "")
if(ZERUZ_SANITIZE STREQUAL "address")
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ZERUZ_SANITIZE STREQUAL "thread")
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
# libFuzzer builds instrument every library for coverage, not just the
# fuzz target's own sources.
option(ZERUZ_FUZZ "Build libFuzzer targets (clang only)" OFF)
if(ZERUZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ZERUZ_SANITIZER_FLAGS)
  add_compile_options(${ZERUZ_SANITIZER_FLAGS})
  add_link_options(${ZERUZ_SANITIZER_FLAGS})
  add_compile_definitions(ZERUZ_SANITIZER_BUILD=1)
endif()
# ZERUZ_MALLOC_ONLY is read by the memory manager alone (Runtime/Memory), so
# the two routings share every other object.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
