# The catalogue app's families and their floors, enforced by the build as the library's parts are.
#
# A family is a folder of KZTTestApp/ (the ground floor Common, the sample data, the families of
# screens, the shell). It is declared once, from the bottom up, with the families below it that it
# uses and the frameworks and packages it links:
#
#   kzt_app_family(Maps USES Presentation LINKS MapKit)
#
# Each family is an object library of its own (KZTTestApp_<family>), compiled with the include root of
# its own folder (build/include/KZTTestApp/<family>/, holding only a link <family> ->
# KZTTestApp/<family>), the roots of the families it uses and what those use, and the frameworks it
# and they link. So an include of a family it does not use does not compile ("fatal error:
# Tables/TableViewController.h: No such file or directory"), nor does one of a framework it does not
# link; and a family can use only families declared before it, so the families' includes form no loop.
# Includes of the app's headers are written from the app's root ("Tables/TableViewController.h").
#
# What each family sees is written to build/KZTTestApp_families.txt, one line "<family>: <seen> ...",
# for the catalogue's test of the headers' includes (tests/Catalogue), which the build does not check
# in headers included only from other families.

# kzt_app_family_sight(<family> <out> [USES <family>...]): the families <family> sees (itself, then
# what it uses and what those see), refusing a use of a family not declared before it. Usable in
# script mode (the build-rule tests run it there); records the family as declared.
function(kzt_app_family_sight family out)
  cmake_parse_arguments(KAF "" "" "USES" ${ARGN})
  get_property(declared GLOBAL PROPERTY KZT_APP_FAMILIES)
  if(family IN_LIST declared)
    message(FATAL_ERROR "The app's family ${family} is declared twice")
  endif()
  set(sees ${family})
  foreach(used ${KAF_USES})
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "The app's family ${family} uses ${used}, which is not declared before it")
    endif()
    get_property(used_sees GLOBAL PROPERTY KZT_APP_FAMILY_SEES_${used})
    list(APPEND sees ${used_sees})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY KZT_APP_FAMILY_SEES_${family} ${sees})
  set_property(GLOBAL APPEND PROPERTY KZT_APP_FAMILIES ${family})
  set(${out} ${sees} PARENT_SCOPE)
endfunction()

# Whether <target> links <wanted>, itself or through what it links: <out> TRUE or FALSE.
function(kzt_app_links_through target wanted out)
  set(queue ${target})
  set(seen "")
  while(queue)
    list(POP_FRONT queue next)
    if(next IN_LIST seen OR NOT TARGET ${next})
      continue()
    endif()
    if(next STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    list(APPEND seen ${next})
    get_target_property(links ${next} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# kzt_app_family(<family> [USES <family>...] [LINKS <target>...] [PRECOMPILED]): declares the family,
# makes its object library and adds its folder, whose CMakeLists.txt then adds its sources and
# resources (KZTTestApp/CMakeLists.txt). PRECOMPILED: the family is the one that precompiles the
# headers the families share; the others that link the toolkit reuse its set.
function(kzt_app_family family)
  cmake_parse_arguments(KAF "PRECOMPILED" "" "USES;LINKS" ${ARGN})
  kzt_app_family_sight(${family} sees USES ${KAF_USES})
  set(target KZTTestApp_${family})
  set(root ${CMAKE_BINARY_DIR}/include/KZTTestApp/${family})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${family} ${root}/${family} SYMBOLIC)
  add_library(${target} OBJECT)
  target_include_directories(${target} PUBLIC ${root})
  foreach(used ${KAF_USES})
    target_link_libraries(${target} PUBLIC KZTTestApp_${used})
  endforeach()
  target_link_libraries(${target} PUBLIC ${KAF_LINKS})
  target_compile_options(${target} PRIVATE ${VANTORA_WARNINGS})
  if(KAF_PRECOMPILED)
    vantora_precompile(${target} FOUNDATION GRAPHICS QUARTZ UIKIT SCREENS)
    set_property(GLOBAL PROPERTY KZT_APP_PRECOMPILED ${target})
  else()
    # A family that sees the toolkit takes the shared set; one that does not (the sample data) parses
    # its few headers.
    get_property(donor GLOBAL PROPERTY KZT_APP_PRECOMPILED)
    kzt_app_links_through(${target} UIKitCore toolkit)
    if(donor AND toolkit)
      vantora_reuse_precompiled(${target} ${donor})
    endif()
  endif()
  # The app and its tests link every family's objects, in the order of the declarations (an object
  # library's objects reach only what links it directly, so they are named; the precompiled header
  # that CMake counts among them is no object to link).
  target_link_libraries(KZTTestAppObjects INTERFACE ${target} "$<FILTER:$<TARGET_OBJECTS:${target}>,EXCLUDE,\\.gch$>")
  list(JOIN sees " " seen)
  set_property(GLOBAL APPEND_STRING PROPERTY KZT_APP_FAMILIES_TEXT "${family}: ${seen}\n")
  add_subdirectory(${family})
endfunction()
