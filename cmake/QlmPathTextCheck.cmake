# The text-path check: shared code (not windows/ or linux/) never turns a path into narrow text
# by the standard library (`.string()`, `.generic_string()`, `.u8string()`, ...), which on
# Windows throws on a name that is not valid UTF-16 and differs from how text becomes a path;
# platform::path_utf8 and app::path_text are the one way back. The Windows build's
# text_path_guard.hpp refuses the other direction (a narrow string as a path) at compile time.
#
#   cmake -DSOURCE_DIR=SRC -P QlmPathTextCheck.cmake
cmake_minimum_required(VERSION 3.25)

get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
# Relative to SOURCE_DIR, so the folders the checkout lies in never count.
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
# The signed feed's own JSON reader has a string() of its own and holds no paths.
list(FILTER files EXCLUDE REGEX "(^|/)(windows|linux|qlm-adopted-feed|node_modules)/")
set(text "")
foreach(rel ${files})
  file(READ ${SOURCE_DIR}/${rel} content)
  # One line at a time, without CMake's list splitting at ";".
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  foreach(line IN LISTS lines)
    if(line MATCHES "(\\.|->)(generic_)?(u8)?string\\(\\)")
      string(STRIP "${line}" line)
      string(REPLACE "<semicolon>" ";" line "${line}")
      string(APPEND text "\n  ${rel}: ${line}")
    endif()
  endforeach()
endforeach()
if(text)
  message(FATAL_ERROR "A path becomes text by the standard library in shared code (use platform::path_utf8 or "
                      "app::path_text):${text}")
endif()
message(STATUS "No path becomes text by the standard library in shared code")
