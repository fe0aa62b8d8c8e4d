# vantora_prune_folder(<folder> <kept>...): removes every file under <folder> whose path relative to
# it is not one of <kept>, then the folders left empty. A folder that configuration fills (an app's
# bundle) thus holds, after an incremental configure, what a fresh one would: a resource removed or
# renamed in the sources does not stay behind.
function(vantora_prune_folder folder)
  set(kept ${ARGN})
  if(NOT IS_DIRECTORY "${folder}")
    return()
  endif()
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST kept)
      message(STATUS "${folder}: removing ${file}, no longer placed there")
      file(REMOVE "${folder}/${file}")
    endif()
  endforeach()
  # Deepest folders first, so that a parent emptied by its children's removal goes too.
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${folder}/*")
  list(SORT folders ORDER DESCENDING)
  foreach(dir IN LISTS folders)
    if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
      file(GLOB inside "${dir}/*")
      if(NOT inside)
        file(REMOVE_RECURSE "${dir}")
      endif()
    endif()
  endforeach()
endfunction()
