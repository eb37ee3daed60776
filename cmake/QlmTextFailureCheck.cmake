# The text-failure check: from the `frame` floor of floors.txt upward a failure is a coded error
# (std::expected<T, app::CodedError>), never a text. It refuses std::expected<..., std::string>
# however it is spelled: with or without std::, through an alias of std::string, inside a
# `using X = ...` or a std::function signature, and split over lines. The framework's own folders
# (framework/**) keep their framework texts; the files below keep a text for the reason given.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDER=src] [-DNOT_YET="play launch"] [-DALLOWED_FILE=list.txt]
#         -P QlmTextFailureCheck.cmake
#
# Paths are relative to the scanned folder (src/), which holds floors.txt, so a check's fixture can
# hold them too. An allowed entry whose file holds no text failure any more is refused as stale.
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDER)
  set(FOLDER src)
endif()
# The folders not held to the rule (the check's fixture names some).
if(NOT DEFINED NOT_YET)
  set(NOT_YET "")
endif()
separate_arguments(not_yet UNIX_COMMAND "${NOT_YET}")
# "FILE: why it keeps a text failure", one entry a file.
set(allowed
    # Free text of the program's entry before its application stands, printed to the console.
    "main/backend_choice.hpp: the backend's start failure, printed on the console before the application stands"
    "main/backend_choice.cpp: the backend's start failure, printed on the console before the application stands"
    "main/windows/backend_choice.cpp: the backend's start failure, printed on the console before the application stands"
    "main/backend_module_loader.hpp: the module loader's free text, printed on the console before the application stands"
    "main/backend_module_loader.cpp: the module loader's free text, printed on the console before the application stands"
    # The framework's setup callback and window creation answer framework texts.
    "main/run.cpp: the framework's setup callback (fw::SetupFn) is typed as text"
    "app/setup_app.hpp: the framework's setup callback (fw::SetupFn) is typed as text"
    "app/setup_app.cpp: the framework's setup callback (fw::SetupFn) is typed as text"
    "app/main_window.hpp: the framework's window creation text, only logged and handed to the setup callback"
    "app/main_window.cpp: the framework's window creation text, only logged and handed to the setup callback"
    # Parse messages: free text that the record codec carries in its own error.
    "app/json_tree.hpp: the JSON parser's message, carried in the record codec's RecordError"
    "app/json_tree.cpp: the JSON parser's message, carried in the record codec's RecordError"
    "commands/account_args.hpp: a record's parse message, answered in the framework's invalid-argument text"
    "commands/account_args.cpp: a record's parse message, answered in the framework's invalid-argument text"
    # The platform's listen failure, handed through; every caller answers its own code.
    "qlmid/loopback/loopback_listener.hpp: the platform's listen failure text, which callers replace by their own code"
    "qlmid/loopback/loopback_listener.cpp: the platform's listen failure text, which callers replace by their own code"
    "launch/game_settings/graphics_record.hpp: a record's parse message, answered in the framework's invalid-argument text"
    "launch/game_settings/graphics_record.cpp: a record's parse message, answered in the framework's invalid-argument text"
    "updates/runtime_manifest.hpp: the manifest's parse message, only logged before the fetch answers its own code"
    "updates/runtime_manifest.cpp: the manifest's parse message, only logged before the fetch answers its own code"
    # Free texts that callers drop or only log.
    "launch/logs/session_logs.hpp: the session record's codec and platform texts, which every caller drops"
    "launch/logs/session_logs.cpp: the session record's codec and platform texts, which every caller drops"
    "updates/runtime_files.hpp: the transport's client text, only logged before the download answers its own code"
    "updates/runtime_files.cpp: the transport's client text, only logged before the download answers its own code"
    # The framework's updater steps answer framework texts.
    "updates/launcher_install.hpp: the own executable's and the framework updater's texts, only logged"
    "updates/launcher_install.cpp: the own executable's and the framework updater's texts, only logged")
if(ALLOWED_FILE)
  file(STRINGS ${ALLOWED_FILE} allowed REGEX "^[^#]")
endif()

get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
set(root ${SOURCE_DIR}/${FOLDER})
include(${CMAKE_CURRENT_LIST_DIR}/QlmFloors.cmake)
qlm_read_floors(${root}/floors.txt floors)

# The held folders: every entry from the frame floor up, the framework's and the not-yet ones left out.
set(held "")
set(frame_number "")
set(number 1)
while(DEFINED floors_floor_name_${number})
  if(floors_floor_name_${number} STREQUAL "frame")
    set(frame_number ${number})
  endif()
  math(EXPR number "${number} + 1")
endwhile()
if(NOT frame_number)
  message(FATAL_ERROR "${root}/floors.txt has no floor named frame")
endif()
foreach(folder library IN ZIP_LISTS floors_folders floors_libraries)
  if(floors_floor_${library} LESS frame_number)
    continue()
  endif()
  if(folder MATCHES "^framework(/|$)" OR folder IN_LIST not_yet)
    continue()
  endif()
  list(APPEND held ${folder})
endforeach()
list(REMOVE_DUPLICATES held)

set(FOLDERS "")
foreach(folder ${held})
  list(APPEND FOLDERS ${FOLDER}/${folder})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
list(REMOVE_DUPLICATES files)

# A file's code as one line: comments dropped, so a declaration split over lines is seen whole.
function(qlm_code_of file out)
  file(READ ${file} text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "[\r\n\t]+" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Aliases of std::string in the held folders name the text too.
set(text_names "string")
foreach(file ${files})
  qlm_code_of(${file} code)
  string(REGEX MATCHALL "using +[A-Za-z_][A-Za-z0-9_]* *= *(std::)?string *;" aliases "${code}")
  string(REGEX MATCHALL "typedef +(std::)?string +[A-Za-z_][A-Za-z0-9_]* *;" typedefs "${code}")
  foreach(alias ${aliases} ${typedefs})
    string(REGEX REPLACE "^using +([A-Za-z0-9_]+).*$" "\\1" alias "${alias}")
    string(REGEX REPLACE "^typedef +(std::)?string +([A-Za-z0-9_]+) *;$" "\\2" alias "${alias}")
    list(APPEND text_names ${alias})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES text_names)
list(JOIN text_names "|" text_alternatives)

# expected<VALUE, TEXT>: VALUE may nest four levels of angle brackets, so the last argument found is
# the expected's own, never a later template's.
set(plain "[^<>;{}]")
set(value "${plain}*")
foreach(level RANGE 1 4)
  set(value "(${plain}|<${value}>)*")
endforeach()
set(refused_form "(^|[^A-Za-z0-9_])expected *<${value}, *(std::)?(${text_alternatives}) *>")
# With the name declared after it, when there is one, so the report says which declaration it is.
string(APPEND refused_form "( *[A-Za-z_][A-Za-z0-9_:]*)?")

set(allowed_files "")
foreach(entry ${allowed})
  if(NOT entry MATCHES "^([^:]+): +(.+)$")
    message(FATAL_ERROR "An allowed entry is not \"FILE: reason\": ${entry}")
  endif()
  list(APPEND allowed_files ${CMAKE_MATCH_1})
endforeach()

set(refused "")
set(seen_allowed "")
foreach(file ${files})
  file(RELATIVE_PATH rel ${root} ${file})
  qlm_code_of(${file} code)
  string(REGEX MATCHALL "${refused_form}" found "${code}")
  if(NOT found)
    continue()
  endif()
  if(rel IN_LIST allowed_files)
    list(APPEND seen_allowed ${rel})
    continue()
  endif()
  foreach(declaration ${found})
    string(REGEX REPLACE "^[^A-Za-z_]" "" declaration "${declaration}")
    string(REGEX REPLACE "  +" " " declaration "${declaration}")
    string(APPEND refused "\n  ${rel}: ${declaration}")
  endforeach()
endforeach()

# An allowed file that is there but keeps no text failure any more leaves the list.
set(stale "")
foreach(rel ${allowed_files})
  if(EXISTS ${root}/${rel} AND NOT rel IN_LIST seen_allowed)
    string(APPEND stale "\n  ${rel}")
  endif()
endforeach()

if(refused)
  message(SEND_ERROR "A failure is a text where it must be a coded error (std::expected<T, "
                     "app::CodedError>, formatted at the command's reply or in a log line):${refused}")
endif()
if(stale)
  message(SEND_ERROR "An allowed file keeps no text failure any more; take it off the list:${stale}")
endif()
if(refused OR stale)
  message(FATAL_ERROR "The text-failure check failed")
endif()
message(STATUS "No failure is a text from the frame floor up")
