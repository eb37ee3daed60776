# The coded-error check: no caller reads a failure back out of its text. A coded error carries its
# code and details (app::CodedError: code() to compare or choose by, details()); its text() is made
# for a command's reply or a log line only, so comparing that text, searching it or cutting the
# code off at its first space is refused.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS="src"] -P QlmCodedErrorCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDERS)
  set(FOLDERS src)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
qlm_refused_lines("\\.text\\(\\)[ ]*(==|!=)|\\.text\\(\\)\\.(substr|find|rfind|starts_with|ends_with|compare)\\(|substr\\(0, *[A-Za-z_.()]*find\\(' '\\)\\)" text)
if(text)
  message(FATAL_ERROR "A failure is read back out of its coded error text (compare or choose by "
                      "CodedError::code(), keep the text for the reply and the log):${text}")
endif()
message(STATUS "No failure is read back out of its coded error text")
