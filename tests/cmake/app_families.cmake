# cmake -DROOT=<source folder> -P app_families.cmake
cmake_minimum_required(VERSION 3.25)
# The app's families declared from the bottom up (cmake/AppFamilies.cmake): a family sees itself, the
# families it uses and what those see; a use of a family not declared before it stops the configure,
# so the families' uses form no loop.
include(${ROOT}/cmake/AppFamilies.cmake)

# One declaration list run in a process of its own: "<family> [<used>...]" per declaration.
if(DEFINED DECLARE)
  foreach(declaration IN LISTS DECLARE)
    string(REPLACE " " ";" words "${declaration}")
    list(POP_FRONT words family)
    kzt_app_family_sight(${family} sees USES ${words})
    list(JOIN sees " " seen)
    message("${family}: ${seen}")
  endforeach()
  return()
endif()

# <what>|<declarations, separated by ",">|<what the run must print>|<0: it succeeds, 1: it stops>
set(cases
  "floors see what they stand on|Common,Data,Tables Common Data,Bars Tables,Presentation Bars Common|Presentation: Presentation Bars Tables Common Data|0"
  "a family beside another sees only its own|Common,Search Common,Layers Common|Layers: Layers Common|0"
  "a loop among families|Common,Bars Common Presentation,Presentation Bars|The app's family Bars uses Presentation, which is not declared before it|1"
  "a family that uses itself|Common,Tables Tables|The app's family Tables uses Tables, which is not declared before it|1"
  "a family declared twice|Common,Tables Common,Tables Common|The app's family Tables is declared twice|1"
  "a family mistyped|Common,Tables Comon|The app's family Tables uses Comon, which is not declared before it|1")

set(faults "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 what)
  list(GET fields 1 declarations)
  list(GET fields 2 expected)
  list(GET fields 3 stops)
  string(REPLACE "," ";" declarations "${declarations}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} "-DDECLARE=${declarations}" -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND faults "${what}: \"${expected}\" not in:\n${output}")
  endif()
  if(stops AND status EQUAL 0)
    list(APPEND faults "${what}: the declarations were taken")
  elseif(NOT stops AND NOT status EQUAL 0)
    list(APPEND faults "${what}: the declarations were refused")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "the app's families:\n  ${text}")
endif()
