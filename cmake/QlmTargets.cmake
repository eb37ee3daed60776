# Shared helpers for the project's targets.
include(${CMAKE_CURRENT_LIST_DIR}/QlmPaths.cmake)

# Our own code builds with every warning as an error.
function(qlm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # g++ 12 reports std::string copies inlined at -O2/-O3 as overlapping (a known false positive
  # in libstdc++'s own code), so that one check stays a warning there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-restrict)
    # Optimising, g++ 12 (and mingw-w64's) takes a std::expected<UniqueFd, std::string> that holds
    # a handle for one that holds the string (the handle's -1 as its pointer) and reports freeing
    # it: a false positive, kept a warning there.
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-error=free-nonheap-object>)
    # At -O3 it also takes the inlined destructor of a std::variant's inactive member (a vector in
    # the sign-in result) for a read of uninitialised storage: the same kind of false positive.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=maybe-uninitialized>)
  endif()
endfunction()

# qlm_library(NAME SOURCES ... [DEPS ...]): one static library per source folder.
function(qlm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qlm_warnings(${name})
  if(WIN32)
    # Shared code turns text into a path only through platform::utf8_path (the guard's comment).
    set(shared "")
    foreach(source ${ARG_SOURCES})
      if(NOT IS_ABSOLUTE "${source}")
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
      endif()
      list(APPEND shared ${source})
    endforeach()
    qlm_filter_below(shared ${PROJECT_SOURCE_DIR} EXCLUDE "(^|/)windows/")
    set_source_files_properties(${shared} TARGET_DIRECTORY ${name} PROPERTIES
                                COMPILE_OPTIONS "-include;${PROJECT_SOURCE_DIR}/src/platform/text_path_guard.hpp")
  endif()
endfunction()

# The entry of every GoogleTest binary (tests/support/test_main.cpp): GoogleTest's own, with a
# watchdog that names the case that runs over its bound.
function(qlm_test_main_library)
  if(NOT TARGET qlm_test_main)
    add_library(qlm_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(qlm_test_main PUBLIC GTest::gtest GTest::gmock)
    qlm_warnings(qlm_test_main)
  endif()
endfunction()

# qlm_use_other_account_peer(TARGET): the test binary starts tests/support/other_account_peer.cpp
# (the target qlm_other_account_peer, made in tests/platform/) as a peer of another account.
function(qlm_use_other_account_peer name)
  add_dependencies(${name} qlm_other_account_peer)
  target_compile_definitions(${name} PRIVATE QLM_OTHER_ACCOUNT_PEER="$<TARGET_FILE:qlm_other_account_peer>")
endfunction()

# qlm_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [SHARDS n] [CASE_SECONDS s] [SERIAL]): one
# GoogleTest binary, registered with CTest as whole runs of the binary in a shuffled order, so a
# test that leans on the order of the tests or leaves process-wide state behind fails here. With
# SHARDS the binary's cases are split over n CTest tests (NAME.1 ... NAME.n, GoogleTest's own
# sharding), which run side by side. Every case and file the binary gains joins its runs with no
# edit here. One case alone: GTEST_FILTER=Suite.Case ctest --preset dev -R NAME.
function(qlm_test name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS;CASE_SECONDS" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  qlm_warnings(${name})
  qlm_test_main_library()
  if(WIN32)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qlm_test_main GTest::gtest GTest::gmock)
    # One CTest test per binary under Wine: one Wine start per binary, not one per case.
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/windows_test_compat.hpp)
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
    # A case that hangs is named and ends its program long before CTest's bound of the whole run.
    set(case_seconds 120)
    if(ARG_CASE_SECONDS AND ARG_CASE_SECONDS LESS case_seconds)
      set(case_seconds ${ARG_CASE_SECONDS})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS "windows;${ARG_LABELS}"
                         ENVIRONMENT "QLM_TEST_CASE_SECONDS=${case_seconds}")
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qlm_test_main GTest::gtest GTest::gmock)
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(env "")
  if(ARG_CASE_SECONDS)
    list(APPEND env "QLM_TEST_CASE_SECONDS=${ARG_CASE_SECONDS}")
  endif()
  # A whole run's bound: the watchdog ends a hung case long before it.
  set(props TIMEOUT 1800)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Tests that drive real windows run alone, so a loaded machine cannot starve them.
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  foreach(index RANGE 1 ${shards})
    set(test_name ${name})
    set(test_env ${env})
    if(shards GREATER 1)
      set(test_name ${name}.${index})
      math(EXPR shard_index "${index} - 1")
      list(APPEND test_env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard_index}")
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${test_name} PROPERTIES ${props})
    if(test_env)
      set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${test_env}")
    endif()
  endforeach()
endfunction()

# Adds each listed folder below BASE that has a CMakeLists.txt, in the order given, so a folder
# joins the build as soon as it exists.
macro(qlm_add_existing_subdirs base)
  foreach(dir ${ARGN})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${base}/${dir}/CMakeLists.txt)
      add_subdirectory(${base}/${dir})
    endif()
  endforeach()
endmacro()

# The .cpp files below the current folder that belong to the target system: a windows/ folder
# holds the Windows forms, a posix/ folder the POSIX ones and a linux/ folder those of Linux alone;
# EXCLUDE names files (relative to the folder; a name ending in "/" a whole folder) that the
# Windows build replaces or has no form of.
function(qlm_platform_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  # Matched below the folder only: the checkout's own path may hold a "posix" or "windows" folder.
  file(GLOB_RECURSE srcs RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "(^|/)(linux|posix)/")
    foreach(file ${ARG_EXCLUDE})
      if(file MATCHES "/$")
        list(FILTER srcs EXCLUDE REGEX "^${file}")
      else()
        list(REMOVE_ITEM srcs ${file})
      endif()
    endforeach()
  else()
    list(FILTER srcs EXCLUDE REGEX "(^|/)windows/")
  endif()
  list(TRANSFORM srcs PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# qlm_folder_library(NAME [DEPS ...] [WINDOWS_EXCLUDE ...]): the static library of a source
# folder, made of every .cpp below it, so adding a file needs no edit here.
function(qlm_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;WINDOWS_EXCLUDE" ${ARGN})
  qlm_platform_sources(srcs EXCLUDE ${ARG_WINDOWS_EXCLUDE})
  if(srcs)
    qlm_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
  else()
    # A folder whose files are all headers (or not written yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qlm_folder_test(NAME [DEPS ...] [LABELS ...] [SHARDS n] [CASE_SECONDS s] [SERIAL]
# [WINDOWS_EXCLUDE ...]): one test binary of every *_test.cpp below the current folder (windows/ and
# linux/ folders for their own system only), registered as qlm_test does.
function(qlm_folder_test name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS;CASE_SECONDS" "DEPS;LABELS;WINDOWS_EXCLUDE" ${ARGN})
  qlm_platform_sources(srcs EXCLUDE ${ARG_WINDOWS_EXCLUDE})
  list(FILTER srcs INCLUDE REGEX "_test\\.cpp$")
  set(extra "")
  if(ARG_SERIAL)
    list(APPEND extra SERIAL)
  endif()
  if(ARG_SHARDS)
    list(APPEND extra SHARDS ${ARG_SHARDS})
  endif()
  if(ARG_CASE_SECONDS)
    list(APPEND extra CASE_SECONDS ${ARG_CASE_SECONDS})
  endif()
  qlm_test(${name} SOURCES ${srcs} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS} ${extra})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt (tests, benchmarks).
function(qlm_add_all_subdirs)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "EXCEPT")
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(child IN_LIST arg_EXCEPT)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qlm_pkg_modules(PREFIX MODULE ...): the target PkgConfig::PREFIX for the libraries named by
# their pkg-config modules; on Windows the same target stands for the Windows target's own forms
# of them (cmake/QlmWindows.cmake), and a module that has no Windows form is left out.
function(qlm_pkg_modules prefix)
  if(NOT WIN32)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
    return()
  endif()
  add_library(PkgConfig::${prefix} INTERFACE IMPORTED)
  foreach(module ${ARGN})
    if(DEFINED QLM_WINDOWS_FORM_${module})
      target_link_libraries(PkgConfig::${prefix} INTERFACE ${QLM_WINDOWS_FORM_${module}})
    endif()
  endforeach()
endfunction()
