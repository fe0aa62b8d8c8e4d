# cmake -DROOT=<source folder> -DSCRATCH=<scratch folder> -P prune_folder.cmake
cmake_minimum_required(VERSION 3.25)
# A bundle as an earlier configuration left it, pruned to what the current one places: what is
# still placed stays as it was, what is not goes, and so do the folders that leaves empty.
include(${ROOT}/cmake/PruneFolder.cmake)
set(bundle ${SCRATCH}/App.app)
file(REMOVE_RECURSE ${bundle})

# <placed now: kept or stale>|<path in the bundle>
set(cases
  "kept|Info.plist"
  "kept|App"
  "kept|picture@2x.png"
  "stale|picture@3x.png"
  "kept|en.lproj/Localizable.strings"
  "stale|en.lproj/Old.strings"
  "stale|Gone.storyboardc/Family.storyboard"
  "kept|Main.storyboardc/Kept.storyboard"
  "stale|Main.storyboardc/Removed.storyboard"
  "stale|Fonts/Deep/Nested/Old.ttf"
  "kept|name with spaces.json"
  "stale|stale with spaces.json")
set(kept "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 state)
  list(GET parts 1 path)
  file(WRITE "${bundle}/${path}" "${path}")
  if(state STREQUAL "kept")
    list(APPEND kept "${path}")
  endif()
endforeach()
# A folder the build itself makes and leaves empty is no resource either.
file(MAKE_DIRECTORY ${bundle}/Empty/Inner)

vantora_prune_folder(${bundle} ${kept})

set(faults "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 state)
  list(GET parts 1 path)
  if(state STREQUAL "kept")
    if(NOT EXISTS "${bundle}/${path}")
      list(APPEND faults "placed file removed: ${path}")
    else()
      file(READ "${bundle}/${path}" text)
      if(NOT text STREQUAL path)
        list(APPEND faults "placed file changed: ${path}")
      endif()
    endif()
  elseif(EXISTS "${bundle}/${path}")
    list(APPEND faults "stale file kept: ${path}")
  endif()
endforeach()
foreach(folder Gone.storyboardc Fonts Empty)
  if(EXISTS ${bundle}/${folder})
    list(APPEND faults "emptied folder kept: ${folder}")
  endif()
endforeach()
foreach(folder en.lproj Main.storyboardc)
  if(NOT IS_DIRECTORY ${bundle}/${folder})
    list(APPEND faults "folder with placed files removed: ${folder}")
  endif()
endforeach()
# A bundle not made yet (a first configure) is no error.
vantora_prune_folder(${SCRATCH}/NotMadeYet.app Info.plist)
file(REMOVE_RECURSE ${bundle})
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "pruning the bundle:\n  ${text}")
endif()
