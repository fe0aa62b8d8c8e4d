# Unity builds. Every unit pays a fixed price before its own code: the precompiled headers are read
# into memory page by page (most of a unit's system time) and GCC instantiates, at the end of every
# unit, the templates the headers' inline functions use (most of an empty unit's user time): about a
# second a unit in the Check build, whatever its size. A unity build compiles a target's sources a
# batch at a time, each batch one unit, so that price is paid once a batch; the inline functions a
# batch's files share are also compiled once.
#
# On in the Check build (scripts/test, CI), where that price is most of the CPU time; off elsewhere
# (optimised builds spend their time in the optimiser, and a file of its own is quicker to rebuild
# while iterating). Building with VANTORA_UNITY_BUILD OFF checks that every file stands on its own.
#
# A file's own names (an anonymous namespace, a static function, a file-local alias, a macro) share a
# scope with the other files of its batch: cmake/unity_names.py makes the batches so that no two files
# of one share such a name.
# The batches pay the precompiled headers' price once: on by default where those are
# (cmake/PrecompiledHeaders.cmake, included before this file).
option(VANTORA_UNITY_BUILD "Compile each target's sources in batches, a unit a batch" ${vantora_pch_default})
set(VANTORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources of a target compiled as one unit in a unity build")
# A class of one file with a member whose type is in that file's anonymous namespace is sound; in a
# batch every file counts as included, which GCC would report. A file compiled alone goes without
# these flags (cmake/compile_commands.py takes them out of its command).
set(VANTORA_UNITY_FLAGS -Wno-subobject-linkage)
if(VANTORA_UNITY_BUILD)
  add_compile_options(${VANTORA_UNITY_FLAGS})
endif()

if(VANTORA_UNITY_BUILD)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# The batches are made here rather than by CMake's own unity build, which links a target's batches
# in the reverse of their order: an image registers its classes and runs its load functions in the
# order of its objects, and the capture library counts on the order of its files' names. A batch
# holds consecutive files of a target's list, in that order; a file that is not batched (generated,
# or not C++) ends the batch before it and stands where it stood. A batch ends too where the next
# file has an own name that one of the batch's files has (cmake/unity_names.py --batches). A batch
# takes the include directories its files had (the library's parts keep their include rules, as far
# as a batch's files allow).

# vantora_unity_build(): makes the batches of every target of the project, once every target exists
# (one run of cmake/unity_names.py for them all).
function(vantora_unity_build)
  # What each batched file's own compile is (cmake/compile_commands.py reads it): a line
  # "<batch>|<file>|<the file's own object>|<the file's own include directories>", in batch order,
  # after a line a flag that only the batches need.
  set(record ${CMAKE_BINARY_DIR}/CMakeFiles/unity_sources.txt)
  if(NOT VANTORA_UNITY_BUILD)
    file(REMOVE ${record})
    return()
  endif()
  list(JOIN VANTORA_UNITY_FLAGS "\n" flags)
  set_property(GLOBAL PROPERTY VANTORA_UNITY_RECORD "${flags}\n")
  set(request ${CMAKE_BINARY_DIR}/CMakeFiles/unity_request.txt)
  set(answer ${CMAKE_BINARY_DIR}/CMakeFiles/unity_batches.txt)
  set(text "")
  set(all_targets "")
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        vantora_unity_request(${target})
        list(APPEND all_targets ${target})
      endif()
    endforeach()
  endwhile()
  file(WRITE ${request} "${text}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_names.py
                          --batches ${VANTORA_UNITY_BATCH_SIZE} ${request} ${answer}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake/unity_names.py could not make the unity batches")
  endif()
  file(STRINGS ${answer} lines)
  set(target "")
  set(units "")
  foreach(line ${lines} "@")
    if(line MATCHES "^@")
      if(NOT target STREQUAL "")
        vantora_unity_apply(${target} "${units}")
      endif()
      string(SUBSTRING "${line}" 1 -1 target)
      set(units "")
    else()
      list(APPEND units "${line}")
    endif()
  endforeach()
  get_property(recorded GLOBAL PROPERTY VANTORA_UNITY_RECORD)
  file(WRITE ${record} "${recorded}")
  # Batches of an earlier configure that are not batches now go (cmake/unity_names.py reads them).
  foreach(target ${all_targets})
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(sources ${target} SOURCES)
    file(GLOB old ${binary_dir}/CMakeFiles/${target}.dir/Batches/batch_*.cpp)
    foreach(unit ${old})
      if(NOT unit IN_LIST sources)
        file(REMOVE ${unit})
      endif()
    endforeach()
  endforeach()
endfunction()

# Adds a target's sources to the batcher's request (in vantora_unity_build's `text`): a line
# "@<target>", then a line a source: a path to batch, or "!" and a source that stays as it is.
macro(vantora_unity_request target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(listed "")
  set(candidates 0)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      list(APPEND listed "!${source}")
      continue()
    endif()
    if(IS_ABSOLUTE ${source})
      set(path ${source})
    else()
      set(path ${source_dir}/${source})
    endif()
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    if(path MATCHES "\\.cpp$" AND NOT generated)
      list(APPEND listed ${path})
      math(EXPR candidates "${candidates} + 1")
    else()
      list(APPEND listed "!${source}")
    endif()
  endforeach()
  if(candidates GREATER 1)
    string(REPLACE ";" "\n" listed "${listed}")
    string(APPEND text "@${target}\n${listed}\n")
  endif()
endmacro()

# Gives a target the units the batcher made of its sources: a source as it was, or a batch file
# that includes the files of a batch ("|" between them).
function(vantora_unity_apply target units)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # The folder of the target's objects, as the build names it, from the top of the build folder.
  file(RELATIVE_PATH objects ${CMAKE_BINARY_DIR} ${binary_dir}/CMakeFiles/${target}.dir)
  set(result "")
  set(count 0)
  foreach(unit ${units})
    if(NOT unit MATCHES "\\|")
      list(APPEND result ${unit})
      continue()
    endif()
    string(REPLACE "|" ";" batch "${unit}")
    set(file ${binary_dir}/CMakeFiles/${target}.dir/Batches/batch_${count}.cpp)
    math(EXPR count "${count} + 1")
    set(text "// Made by the build (cmake/UnityBuild.cmake): one unit of ${target}'s files.\n")
    set(dirs "")
    set(recorded "")
    foreach(path ${batch})
      string(APPEND text "#include \"${path}\"\n")
      get_source_file_property(path_dirs ${path} TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
      if(path_dirs)
        list(APPEND dirs ${path_dirs})
      else()
        set(path_dirs "")
      endif()
      # The object the file would have on its own: its path from the target's folder, a step up
      # written "__".
      file(RELATIVE_PATH object ${source_dir} ${path})
      string(REPLACE "../" "__/" object "${object}")
      string(APPEND recorded "${file}|${path}|${objects}/${object}.o|${path_dirs}\n")
    endforeach()
    set_property(GLOBAL APPEND_STRING PROPERTY VANTORA_UNITY_RECORD "${recorded}")
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    if(dirs)
      list(REMOVE_DUPLICATES dirs)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES INCLUDE_DIRECTORIES "${dirs}")
    endif()
    list(APPEND result ${file})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${result})
endfunction()
