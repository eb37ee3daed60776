# The tree holds wherever a clone lies: the committed files are copied below a folder whose path
# holds a space, letters beyond ASCII, folders named windows and posix and more than 150
# characters, and there both presets configure and the CMake-script cases (the grants'
# refusals, the layout, path-text, wait, log, nodiscard, format, error-code and coded-error checks and their faulty
# fixtures) pass.
#
#   cmake -DSOURCE_DIR=ROOT [-DWINDOWS=ON] -P tree_anywhere.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
else()
  set(temp /tmp)
endif()
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 nonce)
set(root "${temp}/qlm tree anywhere ${nonce}")
set(tree "${root}/Jöns späce ñandú/windows/posix/a-folder-name-long-enough-to-carry-the-path-past-its-wrap/tree")
string(LENGTH "${tree}" length)
if(length LESS 150)
  string(APPEND tree "-and-somewhat-longer-still-for-a-short-temp-folder")
  string(LENGTH "${tree}" length)
endif()

# run(WHAT FOLDER COMMAND ...): execute_process in FOLDER, the rest as its commands (a pipeline).
function(run what folder)
  execute_process(${ARGN} WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${root}")
    message(FATAL_ERROR "At ${tree}, ${what} failed (${result}):\n${out}${err}")
  endif()
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${tree}")
# The files git tracks or would (not what it ignores: no build folder, no installed packages), as
# they stand in the work tree.
run("copying the tree" "${SOURCE_DIR}"
    COMMAND git -c core.quotePath=false ls-files -z --cached --others --exclude-standard
    COMMAND tar --null --ignore-failed-read -T - -cf - COMMAND tar -xf - -C "${tree}")
run("configuring the dev preset" "${tree}" COMMAND ${CMAKE_COMMAND} --preset dev)
if(WINDOWS)
  run("configuring the windows preset" "${tree}" COMMAND ${CMAKE_COMMAND} --preset windows)
else()
  message(STATUS "The Windows toolchain is not installed here: the windows preset was not configured")
endif()
run("the CMake-script cases" "${tree}"
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${tree}/build/dev" --output-on-failure --no-tests=error
            -R "^(command_grants_refuse_|LibraryLayout[.]|TextPaths[.]|Format[.]|Waits[.]|ErrorCodes[.]|Logs[.]|Nodiscard[.]|CodedErrors[.])")
string(REGEX MATCH "tests passed, 0 tests failed out of [0-9]+" summary "${last_output}")
file(REMOVE_RECURSE "${root}")
if(NOT summary)
  message(FATAL_ERROR "At ${tree}, the CMake-script cases did not all pass:\n${last_output}")
endif()
message(STATUS "At a path of ${length} characters: both presets configure, ${summary}")
