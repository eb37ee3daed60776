# The format check: every C++ file of the repository reads as the root .clang-format lays it out,
# so a change never carries a reformatting of lines it did not mean to touch.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS="src;tests;bench;tools"] -DCLANG_FORMAT=clang-format -P QlmFormatCheck.cmake
cmake_minimum_required(VERSION 3.25)

# This check's own fixture of a badly laid-out file is not ours to lay out.
set(EXCLUDE "^tests/layout/format_faults/")
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ file under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_QUIET)
if(NOT status EQUAL 0)
  # One line per file that differs, then the first places, so the report names what to run.
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted[^\n]*" places "${report}")
  set(named "")
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error.*" "" file "${place}")
    list(APPEND named ${file})
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(JOIN named "\n  " list)
  message(FATAL_ERROR "These files are not laid out as .clang-format says (run clang-format -i on them):\n  ${list}")
endif()
message(STATUS "${count} files laid out as .clang-format says")
