# Runs the coded-error check on its fixture and proves it names each fault there and nothing else.
#
#   cmake -DCHECK=QlmCodedErrorCheck.cmake -DSOURCE_DIR=tests/layout -P check_coded_error_faults.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QlmExpectFaults.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DFOLDERS=coded_error_faults -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
qlm_expect_faults(WHAT "The coded-error check" RESULT ${result} OUTPUT_VARIABLE said
                  WANTED "reads_the_text_back.cpp: bool busy" "reads_the_text_back.cpp: bool launch"
                         "reads_the_text_back.cpp: std::string cut"
                  FINE "A comment may" "bool fine")
