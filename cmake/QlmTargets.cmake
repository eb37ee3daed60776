# Shared helpers for the project's targets.

# Our own code builds with every warning as an error.
function(qlm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# qlm_library(NAME SOURCES ... [DEPS ...]): one static library per source folder.
function(qlm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qlm_warnings(${name})
endfunction()

# qlm_test(NAME SOURCES ... [DEPS ...] [LABELS ...]): one GoogleTest binary, registered with CTest.
function(qlm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  qlm_warnings(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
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
