# Runs the nodiscard check on nodiscard_faults/ and asserts that it names each declaration that
# lacks the attribute and none that may go without; then that the tool adds it to a copy where the
# compiler takes it, so the copy passes the check, a second run changes nothing, and the calls that
# drop a failure stop compiling.
#
#   cmake -DSOURCE_DIR=tests/layout -DCHECK=QlmNodiscardCheck.cmake -DTOOL=add_nodiscard.cmake
#         -DCXX=g++ -DWORK=folder -P nodiscard_finds_faults.cmake
cmake_minimum_required(VERSION 3.25)

function(run_check folder out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} -DFOLDERS=nodiscard_faults -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

# The calls in drops.cpp compile while the declarations lack the attribute, and store.cpp always.
function(compile folder file out_result out_text)
  execute_process(COMMAND ${CXX} -std=c++23 -fsyntax-only -Wall -Wextra -Werror ${folder}/nodiscard_faults/${file}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

run_check(${SOURCE_DIR} result text)
if(result EQUAL 0)
  message(FATAL_ERROR "The nodiscard check passed a tree with faults:\n${text}")
endif()
foreach(fault "store.hpp: std::expected<int, std::string> parse_count(" "store.hpp: Loaded load_file("
              "store.hpp: Maybe<int> maybe_count(" "store.hpp: std::expected<T, int> first_of("
              "store.hpp: auto later(" "store.hpp: static std::expected<Store, int> open("
              "store.hpp: virtual Loaded read(" "store.hpp: std::expected<Store, int> open_store("
              "store.cpp: Local local_step(")
  string(FIND "${text}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The nodiscard check did not name: ${fault}\nIt said: ${text}")
  endif()
endforeach()
foreach(fine "kept" "friend" "Store::open" "value" "drops.cpp" "results.hpp")
  string(FIND "${text}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The nodiscard check refused a declaration that may go without (${fine}):\n${text}")
  endif()
endforeach()

compile(${SOURCE_DIR} drops.cpp result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fixture's dropped calls do not compile even without the attribute:\n${text}")
endif()

# A folder of its own, so runs of one build side by side do not meet.
string(RANDOM LENGTH 8 suffix)
set(WORK ${WORK}-${suffix})
file(COPY ${SOURCE_DIR}/nodiscard_faults DESTINATION ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDERS=nodiscard_faults -P ${TOOL}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The nodiscard tool failed:\n${out}${err}")
endif()
run_check(${WORK} result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The nodiscard check refused what the tool wrote:\n${text}")
endif()
file(GLOB written ${WORK}/nodiscard_faults/*)
foreach(file ${written})
  file(READ ${file} before_${file})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDERS=nodiscard_faults -P ${TOOL}
                OUTPUT_QUIET ERROR_QUIET)
foreach(file ${written})
  file(READ ${file} after)
  if(NOT after STREQUAL before_${file})
    message(FATAL_ERROR "A second run of the nodiscard tool changed ${file}:\n${after}")
  endif()
endforeach()
compile(${WORK} store.cpp result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The compiler refuses where the tool put the attribute:\n${text}")
endif()
compile(${WORK} drops.cpp result text)
string(REGEX MATCHALL "ignoring return value" dropped "${text}")
list(LENGTH dropped count)
if(result EQUAL 0 OR NOT count EQUAL 3)
  message(FATAL_ERROR "After the tool, the three dropped failures should not compile:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "The nodiscard check names each fault and the tool mends them")
