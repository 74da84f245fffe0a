# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# Adds every folder below the given roots that has a CMakeLists.txt, unless a
# folder above it (below the root) already has one: that parent adds it.
function(zeruz_add_unit_dirs)
  foreach(root IN LISTS ARGN)
    set(rootdir ${CMAKE_CURRENT_SOURCE_DIR}/${root})
    if(NOT IS_DIRECTORY ${rootdir})
      continue()
    endif()
    if(EXISTS ${rootdir}/CMakeLists.txt)
      add_subdirectory(${rootdir})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS LIST_DIRECTORIES false ${rootdir}/CMakeLists.txt)
    # Sort the folders, not the file paths: "A/CMakeLists.txt" sorts after
    # "A/B/CMakeLists.txt", which would add A's own subfolder B twice.
    set(dirs "")
    foreach(f IN LISTS lists)
      get_filename_component(dir ${f} DIRECTORY)
      list(APPEND dirs ${dir})
    endforeach()
    list(SORT dirs)
    set(added "")
    foreach(dir IN LISTS dirs)
      set(covered FALSE)
      foreach(a IN LISTS added)
        string(FIND "${dir}/" "${a}/" pos)
        if(pos EQUAL 0)
          set(covered TRUE)
        endif()
      endforeach()
      if(NOT covered)
        add_subdirectory(${dir})
        list(APPEND added ${dir})
      endif()
    endforeach()
  endforeach()
endfunction()

# zeruz_library(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...] [OBJECT]
#               [PER_EXECUTABLE])
# Without SOURCES every *.cpp / *.c of the folder (not below) is taken.
# The include root is the repository root: headers are included by their
# path from there ("Runtime/Logging/LogAssert.h").
# With ZERUZ_SHARED_ENGINE every library outside tests/ and bench/ is also
# part of the shared engine (zeruz_engine_finish); PER_EXECUTABLE keeps one
# out of it, linked into each executable that names it as before (the global
# allocation operators, the game's scripts).
function(zeruz_library name)
  cmake_parse_arguments(Z "OBJECT;INTERFACE;PER_EXECUTABLE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(Z_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Z_DEPS})
    _zeruz_note_local_imports(${name} INTERFACE_LINK_LIBRARIES)
    return()
  endif()
  if(NOT Z_SOURCES)
    file(GLOB Z_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(Z_OBJECT)
    add_library(${name} OBJECT ${Z_SOURCES})
  else()
    add_library(${name} STATIC ${Z_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${Z_DEPS} PRIVATE ${Z_PRIVATE_DEPS})
  _zeruz_batch(${name})
  _zeruz_note_local_imports(${name} INTERFACE_LINK_LIBRARIES)
  if(ZERUZ_SHARED_ENGINE)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(shared_in "")
    if(NOT Z_PER_EXECUTABLE AND NOT where MATCHES "^(tests|bench)(/|$)")
      set(shared_in ZERUZ_ENGINE_LIBS)
    elseif(Z_PER_EXECUTABLE AND where MATCHES "^(game|ui)(/|$)")
      # The game's scripts and the UI package: one shared library of their
      # own beside the engine's (zeruz_engine_finish).
      set(shared_in ZERUZ_GAME_LIBS)
    endif()
    if(shared_in)
      set_property(GLOBAL APPEND PROPERTY ${shared_in} ${name})
      if(Z_OBJECT)
        # Executables link this instead of the object library itself: its
        # usage requirements without its objects, which the shared library
        # holds.
        add_library(${name}__usage INTERFACE)
        target_link_libraries(${name}__usage INTERFACE ${name})
      endif()
    endif()
  endif()
endfunction()

# zeruz_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [THREADED] [ISOLATED]
#            [NO_BATCH] [STATIC_ENGINE] [SERIAL] [TIMEOUT s])
# One GoogleTest binary, run by ctest as one process that runs all its cases:
# every process start of a sanitizer binary costs about half a second, which
# adds up over a thousand cases.  ISOLATED keeps one ctest test (and process)
# per case for a binary whose cases cannot share a process; so does
# ZERUZ_TEST_EACH_CASE for every binary, to hunt for cases that lean on state
# an earlier one left behind.  NO_BATCH compiles the binary's sources one by
# one even in batched builds, for sources whose file-local names or
# file-scope using-directives clash when they share a batch (NO_UNITY, its
# former name, is still accepted).  TIMEOUT limits one case run on its own; a
# whole binary gets at least ZERUZ_TEST_BINARY_TIMEOUT.  THREADED tests are
# also built and run under ThreadSanitizer by scripts/test.sh.
# STATIC_ENGINE links the engine's libraries statically even where the
# others link the shared engine, for a binary that builds an engine unit
# differently and must not see the shared engine's own copy of it.
# SERIAL runs the binary's tests with no other test beside them, for cases
# that measure the real clock by nature (a desktop window's game time).
# STARTS_ENGINE marks a binary whose own process starts the engine's
# allocators (see _zeruz_note_dir_test).
option(ZERUZ_TEST_EACH_CASE "One ctest test per GoogleTest case for every test binary" OFF)
set(ZERUZ_TEST_BINARY_TIMEOUT 900 CACHE STRING "Least time limit in seconds of a test binary that runs all its cases")
function(zeruz_test name)
  cmake_parse_arguments(Z "THREADED;ISOLATED;NO_BATCH;NO_UNITY;STATIC_ENGINE;SERIAL;STARTS_ENGINE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 300)
  endif()
  if(Z_STATIC_ENGINE)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_STATIC_ENGINE_EXECUTABLES ${name})
  endif()
  if(ZERUZ_SANITIZE STREQUAL "thread" AND NOT Z_THREADED)
    # The ThreadSanitizer build runs only threaded tests; the target still
    # exists (out of the default build) so folders may set its properties.
    add_executable(${name} EXCLUDE_FROM_ALL ${Z_SOURCES})
    target_link_libraries(${name} PRIVATE ${Z_DEPS} zeruz_test_support GTest::gtest GTest::gmock Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_TEST_TARGETS ${name})
    _zeruz_note_local_imports(${name} LINK_LIBRARIES)
    return()
  endif()
  add_executable(${name} ${Z_SOURCES})
  target_compile_options(${name} PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} zeruz_test_support GTest::gtest GTest::gmock Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY ZERUZ_TEST_TARGETS ${name})
  if(Z_STATIC_ENGINE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # In C++20 the standard library's headers leave the members of its
    # strings to be instantiated by every object that uses them, so each
    # engine object carries weak copies of its own.  GoogleTest's references
    # to them were met by the first archive member the linker found defining
    # one, which came in with all it needs: a test of a few classes carried
    # most of the engine's code.  Named ahead of the archives, the standard
    # library meets those references.  Only here: ahead of the shared
    # engine it would also come first in the loader's lookup order.
    target_link_options(${name} PRIVATE -lstdc++)
  endif()
  if(NOT Z_NO_BATCH AND NOT Z_NO_UNITY)
    _zeruz_batch(${name})
  endif()
  _zeruz_note_local_imports(${name} LINK_LIBRARIES)
  set(labels ${Z_LABELS})
  if(Z_THREADED)
    list(APPEND labels threads)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_THREADED_TESTS ${name})
  endif()
  # ZERUZ_SOURCE_DIR and ZERUZ_BINARY_DIR reach every test through the test
  # main (tests/support/TestMain.cpp); both forms run in this folder's build
  # folder.
  _zeruz_note_dir_test(${name} ${Z_STARTS_ENGINE})
  if(Z_ISOLATED OR ZERUZ_TEST_EACH_CASE)
    set(props TIMEOUT ${Z_TIMEOUT})
    if(Z_SERIAL)
      list(APPEND props RUN_SERIAL TRUE)
    endif()
    # The labels follow at the end of the folder (_zeruz_finish_dir_tests).
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ${props})
    set_target_properties(${name} PROPERTIES ZERUZ_DISCOVERED ON ZERUZ_DISCOVER_LABELS "${labels}")
    return()
  endif()
  set(timeout ${Z_TIMEOUT})
  if(timeout LESS ZERUZ_TEST_BINARY_TIMEOUT)
    set(timeout ${ZERUZ_TEST_BINARY_TIMEOUT})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(Z_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# The label "engine" marks every test of a folder where some test's process
# starts the engine's allocators: it runs the player (its binary depends on
# zeruz-player) or starts the engine itself (STARTS_ENGINE).  Every other test
# process hands each memory label to the bootstrap layer only, which the
# ASan/UBSan stage checks (ZERUZ_MEMORY_ROUTING=bootstrap, under which a
# process that starts the engine stops), so scripts/test.sh runs only the
# engine tests once more with the engine's own allocators.  A whole folder
# is marked because its plain tests (add_test) name no binary the build can
# look at.
function(_zeruz_note_dir_test name starts_engine)
  set_property(TARGET ${name} PROPERTY ZERUZ_STARTS_ENGINE ${starts_engine})
  get_property(noted DIRECTORY PROPERTY ZERUZ_DIR_TEST_TARGETS)
  if(NOT noted)
    cmake_language(DEFER CALL _zeruz_finish_dir_tests)
  endif()
  set_property(DIRECTORY APPEND PROPERTY ZERUZ_DIR_TEST_TARGETS ${name})
endfunction()
function(_zeruz_finish_dir_tests)
  get_property(targets DIRECTORY PROPERTY ZERUZ_DIR_TEST_TARGETS)
  set(engine FALSE)
  foreach(t IN LISTS targets)
    get_target_property(own ${t} ZERUZ_STARTS_ENGINE)
    get_target_property(deps ${t} MANUALLY_ADDED_DEPENDENCIES)
    if(own OR (deps AND "zeruz-player" IN_LIST deps))
      set(engine TRUE)
    endif()
  endforeach()
  foreach(t IN LISTS targets)
    get_target_property(discovered ${t} ZERUZ_DISCOVERED)
    if(NOT discovered)
      continue()
    endif()
    get_target_property(labels ${t} ZERUZ_DISCOVER_LABELS)
    if(NOT labels)
      set(labels "")
    endif()
    if(engine)
      list(APPEND labels engine)
    endif()
    # The discovery takes each value after a property's first for another
    # property's name, so the labels (a list) are set by a script of their
    # own, read after the discovered tests' one and the folder's others.
    if(labels)
      set(script ${CMAKE_CURRENT_BINARY_DIR}/${t}_labels.cmake)
      file(WRITE ${script} "foreach(test IN LISTS ${t}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\nendforeach()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
  endforeach()
  if(engine)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
      set_property(TEST ${test} APPEND PROPERTY LABELS engine)
    endforeach()
  endif()
endfunction()

# For a threaded test that draws through Mesa: under ThreadSanitizer
# llvmpipe's own worker threads synchronise where the sanitizer cannot see,
# and Mesa's libraries are not built for it, so its rasteriser runs without
# threads and what Mesa alone reports is suppressed by library.
function(zeruz_test_draws_through_mesa name)
  if(ZERUZ_SANITIZE STREQUAL "thread" AND TEST ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "LP_NUM_THREADS=0;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan-mesa.supp")
  endif()
endfunction()

# Batches the target's sources when batched builds are on
# (ZERUZ_BATCHED_BUILD).  CMake calls this a unity build; a source that must
# compile on its own is marked with SKIP_UNITY_BUILD_INCLUSION.
function(_zeruz_batch target)
  if(ZERUZ_BATCHED_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ZERUZ_BATCH_SIZE})
    # g++ takes a batched source for a header and then warns about every
    # class that uses a type of that source's anonymous namespace (test
    # fixtures); one by one it never does, so the batch stays as quiet.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# Imported targets (pkg-config, find modules) are visible only in the folder
# that made them, so at the end of that folder the usage compile options of
# the ones a target links are noted where _zeruz_code_options finds them.
function(_zeruz_note_local_imports target property)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _zeruz_note_local_imports_now [[${target}]] [[${property}]])")
endfunction()
function(_zeruz_note_local_imports_now target property)
  get_target_property(libs ${target} ${property})
  set(opts "")
  foreach(lib IN LISTS libs)
    if(lib MATCHES "\\$<" OR NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(global ${lib} IMPORTED_GLOBAL)
    if(imported AND NOT global)
      get_target_property(own ${lib} INTERFACE_COMPILE_OPTIONS)
      if(own)
        list(APPEND opts ${own})
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ZERUZ_LOCAL_IMPORT_OPTIONS_${target} ${opts})
endfunction()

# The compile options a target's sources see that come from the target itself
# and from the usage requirements of everything it links, warnings left out.
function(_zeruz_code_options target out)
  set(todo ${target})
  set(seen "")
  set(opts "")
  while(todo)
    list(POP_FRONT todo t)
    if(t MATCHES "^::@" OR t MATCHES "\\$<" OR NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    if(t STREQUAL target)
      get_target_property(own ${t} COMPILE_OPTIONS)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(own ${t} INTERFACE_COMPILE_OPTIONS)
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    get_property(imported GLOBAL PROPERTY ZERUZ_LOCAL_IMPORT_OPTIONS_${t})
    list(APPEND own ${imported})
    foreach(o IN LISTS own)
      if(o AND NOT o MATCHES "^-W")
        list(APPEND opts ${o})
      endif()
    endforeach()
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES opts)
  set(${out} ${opts} PARENT_SCOPE)
endfunction()

# Called once after every folder is added.  Parsing the GoogleTest header is
# a large part of compiling each test source (about 1.3 s of processor time
# for each batch under the sanitizers), so it is read precompiled: one small
# host program per distinct set of code options (a precompiled header is
# only valid for the -m and -f options it was made with) makes it, and every
# test binary with the same options reuses it.  g++ reads the header itself
# on a mismatch, and -Winvalid-pch (which CMake adds) says so; clang refuses
# one, but the options the key holds are all it checks, and the host's
# definitions (the build's own and GoogleTest's) are every test's too, the
# extra ones a test adds being allowed.
option(ZERUZ_TEST_PCH "Precompile the GoogleTest header for the test binaries" ON)
function(zeruz_precompile_test_headers)
  if(NOT ZERUZ_TEST_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ZERUZ_TEST_TARGETS)
  foreach(t IN LISTS tests)
    _zeruz_code_options(${t} opts)
    set(sorted ${opts})
    list(SORT sorted)
    # The key leaves out the path prefix maps (they name the source and
    # build folders), so a clone in another folder, and another build folder
    # of one clone, make the same host names and the same header paths, which
    # a shared compiler cache needs to hit.
    list(FILTER sorted EXCLUDE REGEX "^-ffile-prefix-map=")
    string(REPLACE "${PROJECT_SOURCE_DIR}" "" sorted "${sorted}")
    string(MD5 key "${sorted}")
    string(SUBSTRING ${key} 0 8 key)
    set(host zeruz_test_pch_${key})
    if(NOT TARGET ${host})
      add_executable(${host} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledHeaderHost.cpp)
      target_compile_options(${host} PRIVATE ${opts})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang records the times of the files a precompiled header was
        # made from and checks them when it reads it; ccache caches the
        # header, and the compiles that read it, only without those times.
        target_compile_options(${host} PRIVATE -Xclang -fno-pch-timestamp)
      endif()
      target_link_libraries(${host} PRIVATE GTest::gtest)
      target_precompile_headers(${host} PRIVATE <gtest/gtest.h>)
      # The checksum ccache hashes instead of the header (see
      # PrecompiledHeaderSum.cmake), written beside it before any test
      # source reads it.
      set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/${host}.dir)
      get_target_property(gtest_defs GTest::gtest INTERFACE_COMPILE_DEFINITIONS)
      set(defs "")
      foreach(d IN LISTS gtest_defs)
        string(APPEND defs " -D${d}")
      endforeach()
      # Options under generator expressions (a language's own) are left to
      # the compiles that read the header, whose options ccache hashes.
      set(plain ${sorted})
      list(FILTER plain EXCLUDE REGEX "\\$<")
      string(REPLACE ";" " " flags "-std=c++20 ${ZERUZ_SANITIZER_FLAGS};${plain}")
      add_custom_command(OUTPUT ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum
        COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DHEADER=${dir}/cmake_pch.hxx -DKEY=${key} "-DOPTIONS=${flags}${defs}"
          -DOUT=${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum -P ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderSum.cmake
        DEPENDS ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION} ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderSum.cmake
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        VERBATIM)
      add_custom_target(${host}_sum DEPENDS ${dir}/cmake_pch.hxx${CMAKE_PCH_EXTENSION}.sum)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${host})
    add_dependencies(${t} ${host}_sum)
  endforeach()
endfunction()

# Called once after the tests' folders are added.  A test support source
# that several test binaries list (a test scene, a fixture, a null device)
# is compiled once, into an object library those binaries link, instead of
# once in each.  Binaries share its objects only where their own compile
# options and definitions agree; the library compiles with the usage
# requirements of everything they link, and hands on none of them, so that
# it adds nothing to what its binaries link.
# Only with the shared engine, and not for binaries that link the engine
# statically: engine objects handed on as interface sources must reach
# each binary once, through its own link.
function(zeruz_share_test_sources)
  if(NOT ZERUZ_SHARED_ENGINE)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ZERUZ_TEST_TARGETS)
  get_property(static_exes GLOBAL PROPERTY ZERUZ_STATIC_ENGINE_EXECUTABLES)
  set(keys "")
  foreach(t IN LISTS tests)
    get_target_property(kind ${t} TYPE)
    if(NOT kind STREQUAL "EXECUTABLE" OR t IN_LIST static_exes)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(definitions ${t} COMPILE_DEFINITIONS)
    string(MD5 flags "${options}|${definitions}")
    foreach(src IN LISTS sources)
      if(src MATCHES "\\$<" OR NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      string(MD5 key "${path}|${flags}")
      string(SUBSTRING ${key} 0 12 key)
      if(NOT key IN_LIST keys)
        list(APPEND keys ${key})
        set(path_${key} ${path})
        set(first_${key} ${t})
      endif()
      list(APPEND owners_${key} "${t}|${src}")
    endforeach()
  endforeach()
  foreach(key IN LISTS keys)
    list(LENGTH owners_${key} count)
    if(count LESS 2)
      continue()
    endif()
    set(lib zeruz_shared_test_source_${key})
    add_library(${lib} OBJECT EXCLUDE_FROM_ALL ${path_${key}})
    set_target_properties(${lib} PROPERTIES ZERUZ_SHARED_ENGINE_CONSUMER ON)
    get_target_property(options ${first_${key}} COMPILE_OPTIONS)
    get_target_property(definitions ${first_${key}} COMPILE_DEFINITIONS)
    if(options)
      target_compile_options(${lib} PRIVATE ${options})
    endif()
    if(definitions)
      target_compile_definitions(${lib} PRIVATE ${definitions})
    endif()
    foreach(owner IN LISTS owners_${key})
      string(REPLACE "|" ";" pair "${owner}")
      list(GET pair 0 t)
      list(GET pair 1 src)
      get_target_property(links ${t} LINK_LIBRARIES)
      foreach(l IN LISTS links)
        # Imported targets of a folder of their own are not seen from here.
        if(NOT l MATCHES "^::@" AND (l MATCHES "\\$<" OR TARGET ${l}))
          target_link_libraries(${lib} PRIVATE ${l})
        endif()
      endforeach()
      get_target_property(sources ${t} SOURCES)
      list(REMOVE_ITEM sources ${src})
      set_property(TARGET ${t} PROPERTY SOURCES ${sources})
      target_link_libraries(${t} PRIVATE ${lib})
    endforeach()
    set_property(TARGET ${lib} PROPERTY INTERFACE_LINK_LIBRARIES "")
  endforeach()
endfunction()

# zeruz_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program, never
# run by the test step.
# The game's scripts ("Game.dll") and the managed assemblies they call.  The
# game folders are object libraries, whose objects reach only the programs
# that name them directly, so every program that carries the game (the
# player, the data builder, their tests) links this one list.
function(zeruz_link_game_scripts target)
  target_link_libraries(${target} PRIVATE
    zeruz_game_demo zeruz_game_services zeruz_game_flow zeruz_game_input zeruz_game_scene zeruz_game_character
    zeruz_game_levelobjects zeruz_game_probes zeruz_game_actors
    zeruz_api_engine zeruz_api_coremodule zeruz_api_coremodule_transform zeruz_scripting_proxies zeruz_api_physicsmodule
    zeruz_api_animationmodule zeruz_api_textrenderingmodule zeruz_api_audiomodule zeruz_api_imageconversionmodule zeruz_api_uimodule
    zeruz_api_particlesystemmodule zeruz_api_gamecentermodule zeruz_api_screencapturemodule zeruz_logging_bindings zeruz_ui_package zeruz_api_imguimodule)
endfunction()

function(zeruz_bench name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT benchmark_FOUND OR ZERUZ_SANITIZE)
    return()
  endif()
  add_executable(${name} ${Z_SOURCES})
  target_compile_options(${name} PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# zeruz_fuzz(NAME SOURCES ... [DEPS ...] SEEDS <seed-writer target> [SECONDS s])
# A fuzz target: SOURCES define LLVMFuzzerTestOneInput.  The seed writer is a
# program of the project (built from its own writers) that fills the folder
# given as its first argument with seed inputs.
# - Every build makes NAME_replay (the standalone driver) and a ctest that
#   writes the seeds and replays them with seeded random mutations for a
#   few seconds.
# - With ZERUZ_FUZZ=ON under clang, NAME is also built with libFuzzer and
#   listed in the zeruz_fuzzers target, which scripts/test.sh runs for a
#   bounded time; REPLAY_ONLY keeps a target to its replay while libFuzzer's
#   per-input leak check reports what the collector has yet to free.
function(zeruz_fuzz name)
  cmake_parse_arguments(Z "REPLAY_ONLY" "SEEDS;SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT Z_SECONDS)
    set(Z_SECONDS 5)
  endif()
  if(ZERUZ_SANITIZE STREQUAL "thread")
    return()
  endif()
  # The standalone driver is the same for every target: compiled once.
  if(NOT TARGET zeruz_fuzz_replay_main)
    add_library(zeruz_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/fuzz/ReplayMain.cpp)
    target_compile_options(zeruz_fuzz_replay_main PRIVATE ${ZERUZ_WARNINGS})
  endif()
  add_executable(${name}_replay ${Z_SOURCES} $<TARGET_OBJECTS:zeruz_fuzz_replay_main>)
  target_compile_options(${name}_replay PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name}_replay PRIVATE ${Z_DEPS} Threads::Threads)
  set(seeddir ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
  add_test(NAME ${name}.replay
    COMMAND ${CMAKE_COMMAND} -E env ZERUZ_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      sh -c "rm -rf '${seeddir}' && mkdir -p '${seeddir}' && '$<TARGET_FILE:${Z_SEEDS}>' '${seeddir}' && '$<TARGET_FILE:${name}_replay>' '${seeddir}' --seconds=${Z_SECONDS} --seed=1")
  set_tests_properties(${name}.replay PROPERTIES TIMEOUT 300 LABELS fuzz)
  if(ZERUZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT Z_REPLAY_ONLY)
    add_executable(${name} ${Z_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${Z_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZERS ${name})
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZER_SEEDS "${name}=$<TARGET_FILE:${name}>=$<TARGET_FILE:${Z_SEEDS}>")
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZER_SEED_TARGETS ${Z_SEEDS})
  endif()
endfunction()

# Called once after every folder is added, with ZERUZ_SHARED_ENGINE on.
# Makes zeruz_engine, one shared library of the objects of every engine
# library, and has every executable link it ahead of the engine's archives,
# so that the linker takes each engine symbol from the shared library and no
# archive member is copied into the executable.  Object libraries and the
# object files that interface sources hand on are only taken by an executable
# that does not link the shared engine.  Each executable also gets the
# anchor that files its own linker-section tables (test scripts and internal
# calls) beside the engine's.
function(zeruz_engine_finish)
  if(NOT ZERUZ_SHARED_ENGINE)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ZERUZ_ENGINE_LIBS)
  get_property(static_exes GLOBAL PROPERTY ZERUZ_STATIC_ENGINE_EXECUTABLES)
  set(objects "")
  set(archives "")
  foreach(lib IN LISTS libs)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      list(APPEND archives ${lib}__usage)
    else()
      list(APPEND archives ${lib})
    endif()
  endforeach()
  add_library(zeruz_engine SHARED ${objects})
  # The archives bring the engine's outside libraries and the few objects
  # that are sources of an archive rather than compiled by it (the LZMA C
  # files).
  target_link_libraries(zeruz_engine PRIVATE ${archives} Threads::Threads)
  # The archives' usage brings libraries that only some executables need
  # loaded (the Mesa code generator that programs making GL contexts load at
  # start-up): the shared library keeps only those its code calls, and each
  # executable still gets the rest from its own link.
  target_link_options(zeruz_engine PRIVATE "LINKER:--as-needed")
  set_target_properties(zeruz_engine PROPERTIES ZERUZ_SHARED_ENGINE_CONSUMER ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

  # The game ("Game.dll") and the UI package are linked once as well, into
  # zeruz_game over the shared engine: every program that carries the game
  # (the players, the data builders, the game's tests) links it instead of
  # holding its own copy.  It files its own script-class sections with the
  # runtime when it is loaded, as each executable does.
  get_property(game_libs GLOBAL PROPERTY ZERUZ_GAME_LIBS)
  set(game_objects "")
  set(game_usage "")
  foreach(lib IN LISTS game_libs)
    list(APPEND game_objects $<TARGET_OBJECTS:${lib}>)
    list(APPEND game_usage ${lib}__usage)
  endforeach()
  if(game_libs)
    add_library(zeruz_game SHARED ${game_objects} $<TARGET_OBJECTS:zeruz_module_sections>)
    target_link_libraries(zeruz_game PRIVATE zeruz_engine ${game_usage} Threads::Threads)
    target_link_options(zeruz_game PRIVATE "LINKER:--as-needed")
    set_target_properties(zeruz_game PROPERTIES ZERUZ_SHARED_ENGINE_CONSUMER ON
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  endif()

  _zeruz_all_targets(${PROJECT_SOURCE_DIR} targets)
  # Interface sources that are engine objects reach only executables that
  # link the engine statically.
  foreach(t IN LISTS targets)
    get_target_property(srcs ${t} INTERFACE_SOURCES)
    if(NOT srcs)
      continue()
    endif()
    set(out "")
    set(changed FALSE)
    foreach(src IN LISTS srcs)
      if(src MATCHES "^\\$<TARGET_OBJECTS:([A-Za-z0-9_]+)>$" AND CMAKE_MATCH_1 IN_LIST libs)
        list(APPEND out "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZERUZ_SHARED_ENGINE_CONSUMER>>>:${src}>")
        set(changed TRUE)
      else()
        list(APPEND out "${src}")
      endif()
    endforeach()
    if(changed)
      set_property(TARGET ${t} PROPERTY INTERFACE_SOURCES "${out}")
    endif()
  endforeach()

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" OR t IN_LIST static_exes OR t MATCHES "^zeruz_test_pch_")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set(out zeruz_engine zeruz_module_sections)
    set(game "")
    foreach(l IN LISTS links)
      if(l IN_LIST libs AND TARGET ${l}__usage)
        list(APPEND out ${l}__usage)
      elseif(l IN_LIST game_libs)
        list(APPEND out ${l}__usage)
        set(game zeruz_game)
      else()
        list(APPEND out "${l}")
      endif()
    endforeach()
    # The game's library comes first: it needs the engine after it.
    list(PREPEND out ${game})
    set_property(TARGET ${t} PROPERTY LINK_LIBRARIES "${out}")
    set_property(TARGET ${t} PROPERTY ZERUZ_SHARED_ENGINE_CONSUMER ON)
  endforeach()
endfunction()

# Every build-system target defined in the folder and below.
function(_zeruz_all_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zeruz_all_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()
