# Runs the grants' generator on a faulty command file and passes when it fails saying WHY. CMake
# lays a message out in lines of its own width, so a long path before the reason moves the line
# breaks; the output is read with its runs of white space made one space, as a person reads it.
#
#   cmake -DGENERATOR=QlmCommandGrants.cmake -DCOMMANDS_JSON=FILE -DOUT=FILE -DWHY=TEXT -P expect_refusal.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMANDS_JSON=${COMMANDS_JSON} -DOUT=${OUT} -P ${GENERATOR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
if(result EQUAL 0)
  message(FATAL_ERROR "The generator accepted ${COMMANDS_JSON}: ${text}")
endif()
string(FIND "${text}" "${WHY}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The generator refused ${COMMANDS_JSON} without saying \"${WHY}\": ${text}")
endif()
if(EXISTS ${OUT})
  message(FATAL_ERROR "The generator wrote ${OUT} for a file it refused")
endif()
message(STATUS "refused: ${WHY}")
