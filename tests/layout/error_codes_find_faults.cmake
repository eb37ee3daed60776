# Runs the error-code check on error_code_faults/, a small tree with a fault of each kind, and
# asserts that it fails naming each fault and refuses none of the codes that are in order.
#
#   cmake -DCHECK=QlmErrorCodeCheck.cmake -DTREE=error_code_faults -P error_codes_find_faults.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QlmExpectFaults.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(wanted
    "CORE_FIXTURE_TWICE is listed twice"
    # a code inside a longer text (a coded error with details) is a code too
    "src/commands/fixture_commands.cpp: CORE_FIXTURE_UNLISTED is not on the list of error codes"
    "src/commands/fixture_commands.cpp: a command declares the failure CORE_FIXTURE_UNDECLARED, which is not on the list"
    # a comment answers nothing
    "CORE_FIXTURE_ONLY_IN_A_COMMENT is on the list, but no code answers it"
    # a declaration answers nothing: a code only declared is answered by no code
    "src/commands/fixture_commands.cpp: a command declares the failure CORE_FIXTURE_ONLY_DECLARED, which no code answers"
    "CORE_FIXTURE_ONLY_DECLARED is on the list, but no code answers it"
    "src/commands/fixture_commands.cpp: a command declares the failure CORE_FIXTURE_UNANSWERED_BUT_DECLARED, which no code answers"
    "CORE_FIXTURE_NOW_ANSWERED is listed as answered by no code, but src/commands/fixture_commands.cpp answers it")
# A listed code a code answers, one in a log line, a declared one on the list that a code answers,
# an unanswered one no code answers and the bare prefix are in order.
set(fine "CORE_FIXTURE_ANSWERED" "CORE_FIXTURE_IN_A_LOG_LINE" "CORE_FIXTURE_DECLARED" "CORE_FIXTURE_TOLD_ONLY" "CORE_ ")
set(said "${out}${err}")
qlm_expect_faults(WHAT "The error-code check" RESULT ${result} OUTPUT_VARIABLE said WANTED ${wanted} FINE ${fine})
