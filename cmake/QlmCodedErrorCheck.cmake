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
set(text "")
foreach(file ${files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines
       REGEX "\\.text\\(\\)[ ]*(==|!=)|\\.text\\(\\)\\.(substr|find|rfind|starts_with|ends_with|compare)\\(|substr\\(0, *[A-Za-z_.()]*find\\(' '\\)\\)")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^//")
      continue()  # a comment that names them
    endif()
    string(APPEND text "\n  ${rel}: ${line}")
  endforeach()
endforeach()
if(text)
  message(FATAL_ERROR "A failure is read back out of its coded error text (compare or choose by "
                      "CodedError::code(), keep the text for the reply and the log):${text}")
endif()
message(STATUS "No failure is read back out of its coded error text")
