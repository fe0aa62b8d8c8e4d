# Read by ctest (tests/CMakeLists.txt adds it after the discovered cases): the cases of a test
# program run in batches, one process a batch, instead of one process a case. Most of a case's cost
# was starting the program (loading and relocating every framework); ctest still runs, times and
# reports every case on its own (tests/support/batch_runner.cpp).
#
# vantora_test_batches(<folder> <size> <limit> <program>...): the cases of each program, in the
# order discovered, in batches of at most <size> consecutive cases (of one suite or several). The
# first case of a batch leads: it runs the batch, each case within <limit> seconds, and keeps the
# results in <folder>/<program>/<n>; the others follow it and answer from what it kept.
# VANTORA_TEST_BATCH_SIZE in ctest's environment overrides <size> for one run (1: a process a case).
function(vantora_test_batches folder size limit)
  if(DEFINED ENV{VANTORA_TEST_BATCH_SIZE})
    set(size $ENV{VANTORA_TEST_BATCH_SIZE})
  endif()
  if(NOT size GREATER 1)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    set(index 0)
    set(batch "")
    set(names ${${program}_TESTS} "")
    foreach(name IN LISTS names)
      list(LENGTH batch count)
      if(count GREATER 0 AND (count EQUAL size OR name STREQUAL ""))
        if(count GREATER 1)
          set(dir ${folder}/${program}/${index})
          list(GET batch 0 leader)
          list(JOIN batch ":" joined)
          math(EXPR budget "${count} * (${limit} + 10) + 60")
          set_tests_properties("${leader}" PROPERTIES
            ENVIRONMENT "VANTORA_TEST_BATCH=${dir}|${limit}|${joined}" TIMEOUT ${budget})
          list(REMOVE_AT batch 0)
          foreach(follower IN LISTS batch)
            set_tests_properties("${follower}" PROPERTIES
              ENVIRONMENT "VANTORA_TEST_BATCH=${dir}|" DEPENDS ${leader})
          endforeach()
          math(EXPR index "${index} + 1")
        endif()
        set(batch "")
      endif()
      list(APPEND batch "${name}")
    endforeach()
  endforeach()
endfunction()
