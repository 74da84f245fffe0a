# Run with cmake -P: SharedRunLocks.cmake as ctest reads it, its warnings
# and the locks it sets recorded instead of given to ctest.  A tree that has
# not built (or does not test) a binary has no list of its cases: the file
# must say nothing of them then, and still name a case its binary lacks.
set(locks_file ${CMAKE_CURRENT_LIST_DIR}/SharedRunLocks.cmake)
function(message mode)
  if(mode STREQUAL "WARNING" AND ARGV1 MATCHES "^SharedRunLocks.cmake: ")
    set_property(GLOBAL APPEND PROPERTY locks_warnings "${ARGV1}")
  else()
    _message(${ARGV})
  endif()
endfunction()
function(set_tests_properties case)
  set_property(GLOBAL APPEND PROPERTY locks_set "${case}")
endfunction()
function(read_locks)
  set_property(GLOBAL PROPERTY locks_warnings)
  set_property(GLOBAL PROPERTY locks_set)
  include(${locks_file})
endfunction()

# Neither binary listed: no warning, no lock.
read_locks()
get_property(warnings GLOBAL PROPERTY locks_warnings)
get_property(set GLOBAL PROPERTY locks_set)
list(LENGTH warnings count)
if(NOT count EQUAL 0 OR set)
  message(FATAL_ERROR "with no list of cases: ${count} warnings (${warnings}), locks on ${set}")
endif()

# The shell tests listed with one case of the game's road only, the picture
# suite listed with none: that case takes its turn, every other shell
# case and every picture case is named as missing from its own binary.
set(zeruz_shell_tests_TESTS PlayerBinary.TheGameBootsThroughItsClipIntoTheTitleAndItsMenu)
set(zeruz_picture_tests_TESTS "")
read_locks()
get_property(warnings GLOBAL PROPERTY locks_warnings)
get_property(set GLOBAL PROPERTY locks_set)
if(NOT set STREQUAL "PlayerBinary.TheGameBootsThroughItsClipIntoTheTitleAndItsMenu")
  message(FATAL_ERROR "locks set on: ${set}")
endif()
foreach(missing
    "no case PlayerBinary.TheGamesTitleWipeLeadsToTheCarouselsFirstPage of zeruz_shell_tests takes turns on shared-run-game"
    "no case PlayerBinary.TheLevelsCoinsDrawInTheirMaterialsColour of zeruz_shell_tests takes turns on shared-run-song-road"
    "no case Bundles/PictureSuite.FrameMatchesTheSceneInBothDeviceModes/DemoLevelRoadLate  # GetParam() = DemoLevelRoadLate of zeruz_picture_tests takes turns on shared-picture-DemoLevelRoad")
  list(FIND warnings "SharedRunLocks.cmake: ${missing}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "not reported: ${missing}\nreported: ${warnings}")
  endif()
endforeach()
foreach(warning IN LISTS warnings)
  if(warning MATCHES "TheGameBootsThroughItsClipIntoTheTitleAndItsMenu")
    message(FATAL_ERROR "a listed case reported missing: ${warning}")
  endif()
endforeach()
