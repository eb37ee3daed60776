# Runs the log check on its fixture and proves it names each fault there and nothing else.
#
#   cmake -DCHECK=QlmLogCheck.cmake -DSOURCE_DIR=tests/layout -P check_log_faults.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DFOLDERS=log_faults -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The log check passed its fixture of faults:\n${all}")
endif()
foreach(expected "log_faults/console_line.cpp: void refused" "log_faults/unnamed_worker.")
  string(FIND "${all}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The log check did not name \"${expected}\":\n${all}")
  endif()
endforeach()
foreach(sound "worker_with_a_name.cpp" "main/run.cpp")
  string(FIND "${all}" "${sound}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The log check named the sound \"${sound}\":\n${all}")
  endif()
endforeach()
message(STATUS "The log check names each fault of its fixture")
