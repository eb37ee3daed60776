# The wait check: no code waits through std::latch, std::barrier, the standard semaphores or an
# atomic's wait(). On Windows, without a futex, g++ 12's library serves those from a wait table
# of its own, and threads meeting at one hung there under Wine now and then; a mutex and a
# condition variable (tests/support/latch.hpp) serve instead.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS="src;tests;bench;tools"] -P QlmWaitCheck.cmake
cmake_minimum_required(VERSION 3.25)

# This check's own fixture holds the faults it must name.
set(EXCLUDE "^tests/layout/wait_faults/")
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
qlm_refused_lines("std::(latch|barrier|counting_semaphore|binary_semaphore)|<(latch|barrier|semaphore)>|atomic_wait|\\.wait\\((true|false)\\)" text)
if(text)
  message(FATAL_ERROR "A wait goes through the standard library's wait table (use a mutex and a condition "
                      "variable, as tests/support/latch.hpp does):${text}")
endif()
message(STATUS "No wait goes through the standard library's wait table")
