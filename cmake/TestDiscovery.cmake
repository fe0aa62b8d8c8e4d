# Run by the build after a test program is linked (cmake -P, with the variables CMake's GoogleTest
# module passes its own discovery script): discovers the program's cases with that script, then takes
# away the skip pattern it gives every case. ctest would call a case skipped whenever its output
# shows gtest's skip mark, whatever its exit status: a case whose suite's set-up failed (gtest then
# skips the suite's cases and the process fails), or a failing test that shows a log holding the mark.
# vantora-test-batch says a case was skipped with its exit status 77 instead (SKIP_RETURN_CODE).
include(${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake)

file(READ "${CTEST_FILE}" tests)
set(pattern "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
string(FIND "${tests}" "add_test(" any)
string(FIND "${tests}" "${pattern}" found)
if(any GREATER -1 AND found EQUAL -1)
  message(FATAL_ERROR "${CTEST_FILE}: the skip pattern of the discovered cases is not where it was expected; "
                      "cmake/TestDiscovery.cmake must follow this CMake's GoogleTest module")
endif()
string(REPLACE "${pattern}" "SKIP_RETURN_CODE 77" tests "${tests}")
file(WRITE "${CTEST_FILE}" "${tests}")
