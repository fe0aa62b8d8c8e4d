# platform_framework(<target> <dir> <sources...>): a shared library named like a framework binary
# (no "lib" prefix, no suffix) inside <dir>/<target>.framework/.
function(vantora_target_defaults target)
  target_compile_options(${target} PRIVATE ${VANTORA_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Platform)
endfunction()

function(platform_framework target dir)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${dir}/${target}.framework)
  vantora_target_defaults(${target})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
