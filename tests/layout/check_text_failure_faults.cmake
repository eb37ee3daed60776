# Runs the text-failure check on its fixture and proves it names each fault there and nothing else:
# every spelling of a text failure from the frame floor up, and an allowed file that keeps none.
#
#   cmake -DCHECK=QlmTextFailureCheck.cmake -DSOURCE_DIR=tests/layout -P check_text_failure_faults.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QlmExpectFaults.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DFOLDER=text_failure_faults -DNOT_YET=play
                        -DALLOWED_FILE=${SOURCE_DIR}/text_failure_faults/allowed.txt -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
qlm_expect_faults(WHAT "The text-failure check" RESULT ${result} OUTPUT_VARIABLE said
                  WANTED "app/text_failures.hpp: expected<int, std::string> spelled_in_full"
                         "app/text_failures.hpp: expected<int, string> spelled_without_std"
                         "app/text_failures.hpp: expected<std::optional<std::map<int, std::string>>, std::string>"
                         "app/text_failures.hpp: expected<bool, std::string>"
                         "app/text_failures.hpp: expected< std::optional<std::map<std::string, std::vector<std::pair<std::string, std::uint64_t>>>>, std::string> split_over_lines"
                         "app/text_failures.hpp: expected<void, Reason> through_an_alias"
                         "commands/reply.cpp: expected<bool, std::string> command_step"
                         "main/entry.cpp: expected<std::unique_ptr<int>, std::string> program_backend"
                         "take it off the list: app/allowed_but_converted.cpp"
                  FINE "fine_" "parse_number" "SetupFn" "create_gtk_window" "allowed_parse" "later_converted"
                       "not_in_the_tree")
