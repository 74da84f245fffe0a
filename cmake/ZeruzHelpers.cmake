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

# zeruz_library(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...] [OBJECT])
# Without SOURCES every *.cpp / *.c of the folder (not below) is taken.
# The include root is the repository root: headers are included by their
# path from there ("Runtime/Logging/LogAssert.h").
function(zeruz_library name)
  cmake_parse_arguments(Z "OBJECT;INTERFACE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(Z_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Z_DEPS})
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
endfunction()

# zeruz_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [THREADED] [TIMEOUT s])
# One GoogleTest binary; each test case becomes a ctest test.  THREADED tests
# are also built and run under ThreadSanitizer by scripts/test.sh.
function(zeruz_test name)
  cmake_parse_arguments(Z "THREADED" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 300)
  endif()
  if(ZERUZ_SANITIZE STREQUAL "thread" AND NOT Z_THREADED)
    # The ThreadSanitizer build runs only threaded tests; the target still
    # exists (out of the default build) so folders may set its properties.
    add_executable(${name} EXCLUDE_FROM_ALL ${Z_SOURCES})
    target_link_libraries(${name} PRIVATE ${Z_DEPS} zeruz_test_support GTest::gtest GTest::gmock Threads::Threads)
    return()
  endif()
  add_executable(${name} ${Z_SOURCES})
  target_compile_options(${name} PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} zeruz_test_support GTest::gtest GTest::gmock Threads::Threads)
  set(labels ${Z_LABELS})
  if(Z_THREADED)
    list(APPEND labels threads)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_THREADED_TESTS ${name})
  endif()
  # ZERUZ_SOURCE_DIR and ZERUZ_BINARY_DIR reach every test through the test
  # main (tests/support/TestMain.cpp).
  set(props TIMEOUT ${Z_TIMEOUT})
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# zeruz_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program, never
# run by the test step.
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
#   bounded time.
function(zeruz_fuzz name)
  cmake_parse_arguments(Z "" "SEEDS;SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT Z_SECONDS)
    set(Z_SECONDS 5)
  endif()
  if(ZERUZ_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_executable(${name}_replay ${Z_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz/ReplayMain.cpp)
  target_compile_options(${name}_replay PRIVATE ${ZERUZ_WARNINGS})
  target_link_libraries(${name}_replay PRIVATE ${Z_DEPS} Threads::Threads)
  set(seeddir ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
  add_test(NAME ${name}.replay
    COMMAND ${CMAKE_COMMAND} -E env ZERUZ_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      sh -c "rm -rf '${seeddir}' && mkdir -p '${seeddir}' && '$<TARGET_FILE:${Z_SEEDS}>' '${seeddir}' && '$<TARGET_FILE:${name}_replay>' '${seeddir}' --seconds=${Z_SECONDS} --seed=1")
  set_tests_properties(${name}.replay PROPERTIES TIMEOUT 300 LABELS fuzz)
  if(ZERUZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${Z_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${Z_DEPS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZERS ${name})
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZER_SEEDS "${name}=$<TARGET_FILE:${name}>=$<TARGET_FILE:${Z_SEEDS}>")
    set_property(GLOBAL APPEND PROPERTY ZERUZ_FUZZER_SEED_TARGETS ${Z_SEEDS})
  endif()
endfunction()
