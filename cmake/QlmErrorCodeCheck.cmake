# The error-code check: the core answers only codes of its one list (app/error_code_table.cpp).
# Every "CORE_..." code in the core's sources (outside comment lines; a code inside a longer text,
# as a log line or a coded error with details, counts too) is on the list; every entry of the list's
# answered codes is answered by some code, and none of its unanswered ones is; no code is listed
# twice. A command's declared failures (`.fails({...})`) are refused by name when the list lacks
# one.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS=src] [-DLIST=ROOT/src/app/error_code_table.cpp] -P QlmErrorCodeCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDERS)
  set(FOLDERS src)
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
if(NOT LIST)
  set(LIST ${SOURCE_DIR}/src/app/error_code_table.cpp)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
file(RELATIVE_PATH list_rel ${SOURCE_DIR} ${LIST})

# A code: CORE_ and upper-case words, not ending in "_" (a bare "CORE_" prefix is no code), not
# inside a longer name.
set(code_text "[^A-Za-z0-9_]CORE_[A-Z0-9_]*[A-Z0-9]")
set(faults "")

# The list: the answered codes come before the unanswered ones.
file(READ ${LIST} list_text)
string(FIND "${list_text}" "kUnanswered[] =" split)
if(split EQUAL -1)
  message(FATAL_ERROR "${list_rel} has no list of unanswered codes (kUnanswered[])")
endif()
string(SUBSTRING "${list_text}" 0 ${split} answered_text)
string(SUBSTRING "${list_text}" ${split} -1 unanswered_text)
string(REGEX MATCHALL "${code_text}" answered "${answered_text}")
string(REGEX MATCHALL "${code_text}" unanswered "${unanswered_text}")
list(TRANSFORM answered REPLACE "^[^C]" "")
list(TRANSFORM unanswered REPLACE "^[^C]" "")
set(listed "")
foreach(code IN LISTS answered unanswered)
  if(code IN_LIST listed)
    string(APPEND faults "\n  ${code} is listed twice in ${list_rel}")
  endif()
  list(APPEND listed ${code})
endforeach()

# What the code answers: every code text outside comments and outside the list itself.
set(used "")
foreach(file ${files})
  if(file STREQUAL LIST)
    continue()
  endif()
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  if(rel MATCHES "(^|/)ui/web/")
    continue()  # the interface's own sources
  endif()
  file(STRINGS ${file} lines REGEX "CORE_")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^(//|\\*)")
      continue()
    endif()
    string(REGEX MATCHALL "${code_text}" found " ${line}")
    list(TRANSFORM found REPLACE "^[^C]" "")
    foreach(code IN LISTS found)
      if(NOT code IN_LIST listed)
        string(APPEND faults "\n  ${rel}: ${code} is not on the list of error codes (${list_rel})")
      endif()
      if(NOT DEFINED where_${code})
        set(where_${code} ${rel})
        list(APPEND used ${code})
      endif()
    endforeach()
  endforeach()
  # A command's declared failures, named as such.
  file(READ ${file} text)
  string(REGEX MATCHALL "\\.fails\\(\\{[^}]*\\}\\)" declarations "${text}")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCHALL "${code_text}" found "${declaration}")
    list(TRANSFORM found REPLACE "^[^C]" "")
    foreach(code IN LISTS found)
      if(NOT code IN_LIST listed)
        string(APPEND faults "\n  ${rel}: a command declares the failure ${code}, which is not on the list of error codes")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(code IN LISTS answered)
  if(NOT code IN_LIST used)
    string(APPEND faults "\n  ${code} is on the list, but no code answers it: remove it, or list it among the unanswered codes")
  endif()
endforeach()
foreach(code IN LISTS unanswered)
  if(code IN_LIST used)
    string(APPEND faults "\n  ${code} is listed as answered by no code, but ${where_${code}} answers it: list it among the answered codes")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "The error codes and their list (${list_rel}) disagree:${faults}")
endif()
list(LENGTH answered n_answered)
list(LENGTH unanswered n_unanswered)
message(STATUS "Every error code of the core is on its list: ${n_answered} answered, ${n_unanswered} unanswered")
