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
# A file's own names (an anonymous namespace, a static function, a file-local alias) share a scope
# with the other files of its batch, so they must not repeat one another within a target.
# The batches pay the precompiled headers' price once: on by default where those are
# (cmake/PrecompiledHeaders.cmake, included before this file).
option(VANTORA_UNITY_BUILD "Compile each target's sources in batches, a unit a batch" ${vantora_pch_default})
set(VANTORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources of a target compiled as one unit in a unity build")
if(VANTORA_UNITY_BUILD)
  # A class of one file with a member whose type is in that file's anonymous namespace is sound; in a
  # batch every file counts as included, which GCC would report.
  add_compile_options(-Wno-subobject-linkage)
endif()

# The batches are made here rather than by CMake's own unity build, which links a target's batches
# in the reverse of their order: an image registers its classes and runs its load functions in the
# order of its objects, and the capture library counts on the order of its files' names. A batch
# holds consecutive files of a target's list, in that order; a file of its own (below) ends the
# batch before it and stands where it stood. A batch takes the include directories its files had
# (the library's parts keep their include rules, as far as a batch's files allow).

# vantora_unity_build(<file>...): makes the batches of every target of the project, once every
# target exists; the files named (relative to the source root) are compiled as units of their own:
# their file-local names repeat those of other files of their target.
function(vantora_unity_build)
  if(NOT VANTORA_UNITY_BUILD)
    return()
  endif()
  set(own "")
  foreach(file ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "vantora_unity_build: ${file} does not exist")
    endif()
    list(APPEND own ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        vantora_unity_batches(${target} "${own}")
      endif()
    endforeach()
  endwhile()
endfunction()

function(vantora_unity_batches target own)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(result "")
  set(batch "")
  set(count 0)
  set(changed OFF)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      list(APPEND result ${source})
      continue()
    endif()
    if(IS_ABSOLUTE ${source})
      set(path ${source})
    else()
      set(path ${source_dir}/${source})
    endif()
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    if(path MATCHES "\\.cpp$" AND NOT generated AND NOT path IN_LIST own)
      list(APPEND batch ${path})
      list(LENGTH batch size)
      if(size LESS VANTORA_UNITY_BATCH_SIZE)
        continue()
      endif()
    endif()
    vantora_unity_flush()
    if(NOT path IN_LIST batch_done)
      list(APPEND result ${source})
    endif()
  endforeach()
  vantora_unity_flush()
  if(changed)
    set_property(TARGET ${target} PROPERTY SOURCES ${result})
  endif()
  # Batches of an earlier configure that are not batches now go (cmake/unity_names.py reads them).
  file(GLOB old ${binary_dir}/CMakeFiles/${target}.dir/Batches/batch_*.cpp)
  foreach(unit ${old})
    if(NOT unit IN_LIST result)
      file(REMOVE ${unit})
    endif()
  endforeach()
endfunction()

# Ends the batch being made (in vantora_unity_batches' scope): one file stays itself, two or more
# become a batch file that includes them.
macro(vantora_unity_flush)
  set(batch_done ${batch})
  list(LENGTH batch size)
  if(size EQUAL 1)
    list(APPEND result ${batch})
  elseif(size GREATER 1)
    set(unit ${binary_dir}/CMakeFiles/${target}.dir/Batches/batch_${count}.cpp)
    math(EXPR count "${count} + 1")
    set(text "// Made by the build (cmake/UnityBuild.cmake): one unit of ${target}'s files.\n")
    set(dirs "")
    foreach(file ${batch})
      string(APPEND text "#include \"${file}\"\n")
      get_source_file_property(file_dirs ${file} TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
      if(file_dirs)
        list(APPEND dirs ${file_dirs})
      endif()
    endforeach()
    file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
    if(dirs)
      list(REMOVE_DUPLICATES dirs)
      set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES INCLUDE_DIRECTORIES "${dirs}")
    endif()
    list(APPEND result ${unit})
    set(changed ON)
  endif()
  set(batch "")
endmacro()
