# The nodiscard check: every function declared to return std::expected (or an alias of it) carries
# [[nodiscard]], so a call that drops the failure does not compile. tools/add_nodiscard.cmake adds
# the attribute where it is missing.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS=src] -P QlmNodiscardCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDERS)
  set(FOLDERS src)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/QlmNodiscardDeclarations.cmake)
qlm_nodiscard_aliases("${files}" aliases)
set(text "")
foreach(file ${files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  file(READ ${file} content)
  qlm_nodiscard_scan("${content}" "${aliases}" fixed found)
  foreach(declaration ${found})
    string(APPEND text "\n  ${rel}: ${declaration}")
  endforeach()
endforeach()
if(text)
  message(FATAL_ERROR "A function returns std::expected without [[nodiscard]] (run "
                      "`cmake -DSOURCE_DIR=. -P tools/add_nodiscard.cmake`):${text}")
endif()
message(STATUS "Every function that returns std::expected carries [[nodiscard]]")
