# How ctest runs the cases of the test programs: every case through vantora-test-batch
# (tests/support/batch_runner.cpp), which runs the cases of a program in batches, one process a
# batch, instead of one process a case. Most of a case's cost was starting the program (loading and
# relocating every framework); ctest still runs, times and reports every case on its own.
#
# At configure time (tests/CMakeLists.txt, and any project wired as ours is):
#   vantora_discover_cases(<target> <batcher> <timeout>)  the target's cases become ctest tests,
#       each run through <batcher> within <timeout> seconds;
#   vantora_batch_discovered_cases(<folder> <size> <limit>)  after every program: the include that
#       ctest reads once the discovered cases are known (below).
#
# A case is skipped only when the batcher says so, with its exit status 77 (SKIP_RETURN_CODE): the
# skip pattern that discovery gives every case is taken away (cmake/TestDiscovery.cmake), so that a
# failing case whose output merely shows gtest's skip mark (a case whose suite's set-up failed, a
# test that shows a log) fails.
#
# At ctest time, vantora_test_batches(<folder> <size> <limit> <dir> <program>...): the cases of each
# program, in the order discovered, in batches of at most <size> consecutive cases (of one suite or
# several). The first case of a batch leads: it runs the batch, each case within <limit> seconds, and
# keeps the results in <folder>/<program>/<n>; the others follow it and answer from what it kept.
# The batch names its cases as gtest does ("Suite/0.Name" where ctest says "Suite.Name<int>"), read
# from the program's discovered tests in <dir>. No batch holds a disabled case (ctest runs none, and
# gtest runs one in a batch when asked, as ctest's command asks), nor a case whose gtest name holds
# anything but letters, digits, '_', '.' and '/' (gtest's filter reads ':', '-', '*' and '?' as its
# own): ctest runs such a case alone.
# VANTORA_TEST_BATCH_SIZE in ctest's environment overrides <size> for one run (1: a process a case).

function(vantora_discover_cases target batcher timeout)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${batcher})
  # CMake's own discovery, less the skip pattern it gives every case (cmake/TestDiscovery.cmake).
  set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestDiscovery.cmake)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT ${timeout})
  set_property(GLOBAL APPEND PROPERTY VANTORA_TEST_PROGRAMS ${target})
endfunction()

function(vantora_batch_discovered_cases folder size limit)
  get_property(programs GLOBAL PROPERTY VANTORA_TEST_PROGRAMS)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/test_batches.cmake)
  file(WRITE ${include}
    "include(${CMAKE_CURRENT_FUNCTION_LIST_FILE})\n"
    "vantora_test_batches(${folder} ${size} ${limit} ${CMAKE_CURRENT_BINARY_DIR} ${programs})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# What a program's discovered tests in <dir> (the lines discovery wrote) say of its cases:
# `renamed`, "<ctest name>=<gtest name>" for each case whose names differ (typed cases, disabled
# ones: ctest's name drops "DISABLED_"); `disabled`, the ctest names of the cases gtest runs only
# when asked (ctest never runs them).
function(vantora_discovered_cases program dir renamed disabled)
  set(pairs "")
  set(off "")
  set(lines "")
  # A program not built yet has no discovered tests.
  if(EXISTS "${dir}/${program}[1]_tests.cmake")
    file(STRINGS "${dir}/${program}[1]_tests.cmake" lines
         REGEX "^(add_test\\(|set_tests_properties\\(.* PROPERTIES DISABLED TRUE\\)$)")
  endif()
  foreach(line IN LISTS lines)
    if(line MATCHES "^add_test\\(\\[=*\\[([^]]*)\\]=*\\] .*--gtest_filter=([^] ]*)")
      if(NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
        list(APPEND pairs "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
      endif()
    elseif(line MATCHES "^set_tests_properties\\(\\[=*\\[([^]]*)\\]=*\\] ")
      list(APPEND off "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${renamed} "${pairs}" PARENT_SCOPE)
  set(${disabled} "${off}" PARENT_SCOPE)
endfunction()

function(vantora_test_batches folder size limit dir)
  if(DEFINED ENV{VANTORA_TEST_BATCH_SIZE})
    set(size $ENV{VANTORA_TEST_BATCH_SIZE})
  endif()
  if(NOT size GREATER 1)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    vantora_discovered_cases(${program} ${dir} renamed disabled)
    set(index 0)
    set(batch "")
    set(gtest_names "")
    set(names ${${program}_TESTS} "")
    foreach(name IN LISTS names)
      set(gtest_name "${name}")
      if(NOT name STREQUAL "")
        # A disabled case never runs in a batch (ctest does not run it at all).
        list(FIND disabled "${name}" off)
        if(off GREATER -1)
          continue()
        endif()
        foreach(pair IN LISTS renamed)
          if(pair MATCHES "^(.*)=([^=]*)$" AND CMAKE_MATCH_1 STREQUAL name)
            set(gtest_name "${CMAKE_MATCH_2}")
            break()
          endif()
        endforeach()
        # A name the batch's filter cannot hold as one of its patterns (gtest's filter reads ':', '-',
        # '*' and '?' as its own) runs alone.
        if(gtest_name MATCHES "[^A-Za-z0-9_./]")
          continue()
        endif()
      endif()
      list(LENGTH batch count)
      if(count GREATER 0 AND (count EQUAL size OR name STREQUAL ""))
        if(count GREATER 1)
          set(batch_folder ${folder}/${program}/${index})
          list(GET batch 0 leader)
          list(JOIN gtest_names ":" joined)
          math(EXPR budget "${count} * (${limit} + 10) + 60")
          set_tests_properties("${leader}" PROPERTIES
            ENVIRONMENT "VANTORA_TEST_BATCH=${batch_folder}|${limit}|${joined}" TIMEOUT ${budget})
          list(REMOVE_AT batch 0)
          foreach(follower IN LISTS batch)
            set_tests_properties("${follower}" PROPERTIES
              ENVIRONMENT "VANTORA_TEST_BATCH=${batch_folder}|" DEPENDS ${leader})
          endforeach()
          math(EXPR index "${index} + 1")
        endif()
        set(batch "")
        set(gtest_names "")
      endif()
      list(APPEND batch "${name}")
      list(APPEND gtest_names "${gtest_name}")
    endforeach()
  endforeach()
endfunction()
