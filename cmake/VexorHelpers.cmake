# Sources are gathered per folder so that a new module needs no edit of a
# shared list; CONFIGURE_DEPENDS re-runs the glob when files come or go.
function(vexor_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
