# Runs the log check on its fixture and proves it names each fault there and nothing else.
#
#   cmake -DCHECK=QlmLogCheck.cmake -DSOURCE_DIR=tests/layout -P check_log_faults.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QlmExpectFaults.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DFOLDERS=log_faults -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
qlm_expect_faults(WHAT "The log check" RESULT ${result} OUTPUT_VARIABLE said
                  WANTED "log_faults/console_line.cpp: void refused" "log_faults/unnamed_worker."
                  FINE "worker_with_a_name.cpp" "main/run.cpp")
