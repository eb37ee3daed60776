# The tail every fault-fixture runner shares: a check that ran over its fixture (its exit status
# and what it printed, named by the variable OUTPUT_VARIABLE, since the text may hold ";") must
# have failed, named each of WANTED and named none of FINE. White space runs are one space before
# the texts are searched, so a path's length never splits a text.
#
#   qlm_expect_faults(WHAT "The layout check" RESULT ${result} OUTPUT_VARIABLE said
#                     WANTED "fault" ... FINE "text in order" ...)
include_guard(GLOBAL)

function(qlm_expect_faults)
  cmake_parse_arguments(ARG "" "WHAT;RESULT;OUTPUT_VARIABLE" "WANTED;FINE" ${ARGN})
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${${ARG_OUTPUT_VARIABLE}}")
  if(ARG_RESULT EQUAL 0)
    message(FATAL_ERROR "${ARG_WHAT} passed its fixture of faults:\n${text}")
  endif()
  foreach(fault ${ARG_WANTED})
    string(FIND "${text}" "${fault}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${ARG_WHAT} did not name: ${fault}\nIt said: ${text}")
    endif()
  endforeach()
  foreach(fine ${ARG_FINE})
    string(FIND "${text}" "${fine}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${ARG_WHAT} refused what is in order (${fine}):\n${text}")
    endif()
  endforeach()
  message(STATUS "${ARG_WHAT} names each fault of its fixture")
endfunction()
