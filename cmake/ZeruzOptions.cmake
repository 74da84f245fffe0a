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

# Source paths enter objects through __FILE__ (log lines) and debug
# information.  Mapping the source root away makes both name files by their
# path in the repository, and makes the objects of one commit the same in
# every folder, which is what lets a cache shared between folders hit.  The
# second map covers the relative paths ccache hands the compiler when it
# rewrites paths under its base folder (the build folder is the working
# folder of every compile).
file(RELATIVE_PATH zeruz_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" zeruz_source_from_build "${zeruz_source_from_build}")
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(zeruz_source_from_build)
  add_compile_options(-ffile-prefix-map=${zeruz_source_from_build}/=)
endif()
# A build folder inside the source root is mapped to "." as well, in both its
# absolute form (what the compiler writes as the working folder) and its
# form relative to the root (what ccache hashes as the working folder after
# applying the first map).  Without it, two build folders of one clone (CI's
# sanitizer stages) name their working folder differently in debug
# information and never share an object.
file(RELATIVE_PATH zeruz_build_from_source ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
if(zeruz_build_from_source AND NOT zeruz_build_from_source MATCHES "^\\.\\.")
  add_compile_options(-ffile-prefix-map=${zeruz_build_from_source}=.
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()

# ccache, when installed, configured from here so that every build of the
# project uses it the same way:
# - base_dir at the source root: absolute paths below it are hashed relative
#   to the build folder, so a clone in another folder hits the same entries;
# - compiler_check by content: a compiler reinstalled with a new time stamp
#   (a fresh CI image) still hits;
# - sloppiness pch_defines,time_macros: without them ccache does not cache
#   sources compiled with a precompiled header (the test binaries' GoogleTest
#   header); they are added to the user's own settings;
# - pch_external_checksum: a precompiled header is hashed through the
#   checksum written beside it (cmake/PrecompiledHeaderSum.cmake), which is
#   the same in every folder where the header itself is not.
# The cache's size limit is set by scripts/setup.sh, large enough for the
# sanitizer and fuzz configurations that CI builds.  The cache never changes
# what is built: a cold cache builds the same objects.
option(ZERUZ_USE_CCACHE "Compile through ccache when it is installed" ON)
find_program(ZERUZ_CCACHE ccache)
find_program(ZERUZ_ENV env)
if(ZERUZ_USE_CCACHE AND ZERUZ_CCACHE AND ZERUZ_ENV)
  execute_process(COMMAND ${ZERUZ_CCACHE} --get-config sloppiness
    OUTPUT_VARIABLE zeruz_sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "," ";" zeruz_sloppiness "${zeruz_sloppiness}")
  list(APPEND zeruz_sloppiness pch_defines time_macros)
  list(REMOVE_DUPLICATES zeruz_sloppiness)
  list(REMOVE_ITEM zeruz_sloppiness "")
  string(REPLACE ";" "," zeruz_sloppiness "${zeruz_sloppiness}")
  set(zeruz_launcher ${ZERUZ_ENV}
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_COMPILERCHECK=content
    CCACHE_SLOPPINESS=${zeruz_sloppiness}
    CCACHE_PCH_EXTSUM=1
    ${ZERUZ_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${zeruz_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${zeruz_launcher})
endif()
# clang's driver, like g++, reads HEADER.pch in place of a first -include
# HEADER.  CMake's own form for clang passes the header behind -Xclang,
# where ccache does not map its path under the source root, so the build
# folder would enter the hash of every test source.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# ZERUZ_SANITIZE: "" (none), "address" (ASan + UBSan) or "thread" (TSan).
set(ZERUZ_SANITIZE "" CACHE STRING "Sanitizer build: '', address or thread")
# In sanitizer builds every label can be served by plain malloc so that the
# sanitizer sees each block on its own.
option(ZERUZ_MALLOC_ONLY "Route every memory label to plain malloc" OFF)

# The linker: lld, else mold (scripts/setup.sh installs both).  mold links
# the sanitizer builds' shared engine about a third faster, but it takes an
# engine symbol from the archives even where the shared engine, linked
# first, already defines it, so every test binary would carry the whole
# engine again (49 GB of ASan tree instead of 5).  lld keeps the archives'
# members out.  "auto" picks; a name forces one; an empty value keeps the
# toolchain's default linker.
set(ZERUZ_LINKER auto CACHE STRING "Linker for -fuse-ld= (auto: lld, else mold; empty: the toolchain default)")
if(ZERUZ_LINKER STREQUAL "auto")
  set(zeruz_linker_candidates lld mold)
else()
  set(zeruz_linker_candidates ${ZERUZ_LINKER})
endif()
include(CheckLinkerFlag)
foreach(linker IN LISTS zeruz_linker_candidates)
  check_linker_flag(CXX "-fuse-ld=${linker}" ZERUZ_LINKER_WORKS_${linker})
  if(ZERUZ_LINKER_WORKS_${linker})
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linking with ${linker}")
    break()
  endif()
  message(STATUS "Linker ${linker} not usable")
endforeach()

# The test and fuzz configurations link the engine once: every library of
# the engine goes into one shared library, and each test binary, fuzz target,
# test player and tool links it, holding only its own code.  Linking the
# whole engine statically into each of hundreds of sanitizer binaries is what
# fills the disk and most of CI's time.  The release build links statically.
if(ZERUZ_SANITIZE OR ZERUZ_FUZZ)
  set(zeruz_shared_engine_default ON)
else()
  set(zeruz_shared_engine_default OFF)
endif()
option(ZERUZ_SHARED_ENGINE "Link the engine's libraries into one shared library that every executable links" ${zeruz_shared_engine_default})
if(ZERUZ_SHARED_ENGINE)
  # The archives only carry link-line dependencies there (their objects are
  # in the shared library), so they reference the objects instead of copying
  # them.
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()

# Batched builds compile a library's or a test binary's sources a batch at a
# time, as one compiler run per batch, parsing the headers they share once
# per batch instead of once per file.  scripts/test.sh (CI) turns them on;
# off by default for quicker rebuilds of one edited file.
option(ZERUZ_BATCHED_BUILD "Compile engine libraries and test binaries in batches of sources" OFF)
set(ZERUZ_BATCH_SIZE 8 CACHE STRING "Sources per batch of a batched build")

# The project's own targets compile with these warnings; CI (scripts/test.sh)
# makes them errors.  Third-party sources live in targets of their own
# without them.  A precompiled header that cannot be used only costs speed,
# so that warning stays a warning.
option(ZERUZ_WERROR "Treat warnings in the project's own code as errors" OFF)
set(ZERUZ_WARNINGS -Wall -Wextra)
# g++ 12's optimiser reports overflows, overlaps and unset bytes inside the
# standard library's own string and vector code once it is inlined (string
# concatenation, insert, resize, short literal copies, initializer lists):
# false reports of that compiler version, in release builds only; the
# sanitizer builds check the same code at run time instead.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(w array-bounds stringop-overflow stringop-overread restrict maybe-uninitialized)
    list(APPEND ZERUZ_WARNINGS $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Wno-${w}>)
  endforeach()
endif()
if(ZERUZ_WERROR)
  list(APPEND ZERUZ_WARNINGS -Werror -Wno-error=invalid-pch)
endif()
# Undefined behaviour stops the run: a test or fuzz run that only printed
# its report would pass.
set(ZERUZ_SANITIZER_FLAGS "")
if(ZERUZ_SANITIZE STREQUAL "address")
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ZERUZ_SANITIZE STREQUAL "thread")
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
# libFuzzer targets (clang only).  A fuzz build is an ASan/UBSan build: CI
# builds one clang tree whose tests and fuzz targets share every object, so
# the engine is compiled once for both.  The libraries are instrumented for
# the fuzzer's coverage (ZERUZ_FUZZ_COVERAGE_FLAGS, added to every folder
# but the tests' and benches', see the top CMakeLists.txt), not just a fuzz
# target's own sources.
option(ZERUZ_FUZZ "Build libFuzzer targets (clang only)" OFF)
set(ZERUZ_FUZZ_COVERAGE_FLAGS "")
if(ZERUZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(ZERUZ_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "ZERUZ_FUZZ builds under AddressSanitizer, not ThreadSanitizer")
  endif()
  set(ZERUZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set(ZERUZ_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)
endif()
if(ZERUZ_SANITIZER_FLAGS MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Script code calls internal calls through their managed signatures while
  # the bindings take untyped object pointers, as the scripting interface is
  # built, so clang's function-type check (g++ has none) stays off.  The
  # system's JSON headers offset a null stack pointer before their first
  # push, which clang's pointer check stops on: they are left unchecked.
  # The list is named relative to the build folder, where every compile
  # runs, so that clones in other folders share their cached objects.
  file(RELATIVE_PATH zeruz_ignore_list ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt)
  list(APPEND ZERUZ_SANITIZER_FLAGS -fno-sanitize=function -fsanitize-ignorelist=${zeruz_ignore_list})
endif()
if(ZERUZ_SANITIZER_FLAGS)
  add_compile_options(${ZERUZ_SANITIZER_FLAGS})
  add_link_options(${ZERUZ_SANITIZER_FLAGS})
  add_compile_definitions(ZERUZ_SANITIZER_BUILD=1)
endif()
# The engine's, the shell's, the game's and the tools' own code in a
# sanitizer tree can be compiled optimised (ZERUZ_CODE_OPTIMIZE, e.g. -O1;
# scripts/test.sh sets it), the tests' and benches' sources keeping the build
# type's level (see the top CMakeLists.txt).  Unoptimised, sanitized code
# runs several times slower (every std:: helper a call, every value a
# checked memory access), and nearly all of a test's time is in that code;
# the tests' own sources run little and compile nearly three times as long
# optimised.  Every sanitizer check stays.
set(ZERUZ_CODE_OPTIMIZE "" CACHE STRING "Optimisation flag for the engine's, the game's and the tools' code (not the tests'), e.g. -O1")
set(ZERUZ_CODE_OPTIMIZE_FLAGS "")
if(ZERUZ_CODE_OPTIMIZE)
  if(NOT ZERUZ_CODE_OPTIMIZE MATCHES "^-O[0-3gs]$")
    message(FATAL_ERROR "ZERUZ_CODE_OPTIMIZE takes one -O flag, not '${ZERUZ_CODE_OPTIMIZE}'")
  endif()
  set(ZERUZ_CODE_OPTIMIZE_FLAGS ${ZERUZ_CODE_OPTIMIZE})
endif()

# The demo bundle target brings every fixture bundle the tests play (over a
# hundred data builder runs).  The ThreadSanitizer tree runs only a few
# player cases, so there the fixture bundles are built one by one, as
# named targets (zeruz_NAME_bundle).
if(ZERUZ_SANITIZE STREQUAL "thread")
  set(zeruz_fixture_bundles_default OFF)
else()
  set(zeruz_fixture_bundles_default ON)
endif()
option(ZERUZ_FIXTURE_BUNDLES "Build every fixture bundle with the demo bundle" ${zeruz_fixture_bundles_default})

# ZERUZ_MALLOC_ONLY is read by the memory manager alone (Runtime/Memory), so
# the two routings share every other object; ZERUZ_MEMORY_ROUTING switches a
# process of either build at run time.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
