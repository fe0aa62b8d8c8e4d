# Run by CTest (cmake -DROOT=<source> -P CheckInternalHeaders.cmake): a framework's internal header
# (<Name>/<File>_internal.h) is included only by the files of that framework's own folder, and one of
# the library's parts (Vantora-iOS/<part>/<File>_internal.h, included as "<part>/<File>_internal.h")
# only by the files of that part's own folder.
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/Platform/*.h ${ROOT}/Platform/*.cpp ${ROOT}/Vantora-iOS/*.h
     ${ROOT}/Vantora-iOS/*.cpp ${ROOT}/Services/*.h ${ROOT}/Services/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
     ${ROOT}/bench/*.cpp)
set(faults "")
foreach(source ${sources})
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z]+/[^\">]*_internal\\.h")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    if(EXISTS ${ROOT}/Vantora-iOS/${header})
      get_filename_component(part ${header} DIRECTORY)
      if(NOT source MATCHES "^Vantora-iOS/${part}/[^/]*$")
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
      continue()
    endif()
    string(REGEX REPLACE "^[^\"<]*[\"<]([A-Za-z]+)/.*" "\\1" framework "${line}")
    if(NOT source MATCHES "^Platform/${framework}/")
      string(APPEND faults "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Internal headers included from outside their framework or part:${faults}")
endif()
