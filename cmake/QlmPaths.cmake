# Path tests that hold wherever the tree lies. The checkout's own absolute path may hold any
# letters (a space, "+", brackets, a folder named windows or linux), so it is never part of a
# regular expression: files are judged by their path relative to a folder of the tree.

# qlm_path_within(BASE PATH OUT): TRUE when PATH is BASE or lies below it, compared component by
# component as text (no regular expression).
function(qlm_path_within base path out)
  cmake_path(IS_PREFIX base "${path}" NORMALIZE inside)
  set(${out} ${inside} PARENT_SCOPE)
endfunction()

# qlm_filter_below(LIST BASE INCLUDE|EXCLUDE REGEX): keeps (INCLUDE) or drops (EXCLUDE) the
# absolute paths of LIST whose path relative to BASE matches REGEX; a relative entry is taken as
# relative to BASE already.
function(qlm_filter_below list base mode regex)
  set(kept "")
  foreach(path ${${list}})
    if(IS_ABSOLUTE "${path}")
      file(RELATIVE_PATH rel "${base}" "${path}")
    else()
      set(rel "${path}")
    endif()
    if(rel MATCHES "${regex}")
      set(hit TRUE)
    else()
      set(hit FALSE)
    endif()
    if((mode STREQUAL "INCLUDE" AND hit) OR (mode STREQUAL "EXCLUDE" AND NOT hit))
      list(APPEND kept "${path}")
    endif()
  endforeach()
  set(${list} ${kept} PARENT_SCOPE)
endfunction()
