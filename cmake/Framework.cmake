# The platform's layers, enforced by the build. A framework's headers are included as
# <Name>/<header>.h through an include root of its own in the build tree, which holds nothing but a
# link Name -> Platform/Name. The root is public to the targets that link the framework, so a
# framework sees its own headers and those of the frameworks it links, and an include of a higher
# framework fails to compile. The library, the services and the tests see what they link.
function(vantora_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/Platform/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

function(vantora_target_defaults target)
  target_compile_options(${target} PRIVATE ${VANTORA_WARNINGS})
endfunction()

# platform_framework(<target> <dir> <sources...>): a shared library named like a framework binary
# (no "lib" prefix, no suffix) inside <dir>/<target>.framework/, whose headers are those of the
# Platform folder it is declared in.
function(platform_framework target dir)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${dir}/${target}.framework)
  vantora_target_defaults(${target})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  vantora_include_root(${target} ${folder})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
