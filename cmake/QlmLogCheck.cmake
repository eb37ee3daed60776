# The log check: every line the launcher writes goes to its log (app::append_launcher_log and the
# framework's sink), never to standard error, which nobody reads on Windows and which a player
# never sends along; and every thread the code starts is named for what it does (the crash
# reports, the debugger and the system's tools show that name), through platform::name_this_thread
# in the file that starts it or platform::spawn_named_thread.
#
#   cmake -DSOURCE_DIR=ROOT [-DFOLDERS=src] -P QlmLogCheck.cmake
#
# Paths below are relative to the scanned folder (src/), so a check's fixture can hold them too.
cmake_minimum_required(VERSION 3.25)

if(NOT FOLDERS)
  set(FOLDERS src)
endif()
# Where a line must reach the console, and why:
set(console_allowed
    # The program's entry: its start fails before the application is built (context, backend,
    # module) and a person who started it from a terminal reads why there; the framework's sink
    # copies its lines to that console beside the log.
    "main/run.cpp"
    "main/backend_choice.cpp"
    # The build-time export program (commands.json, events.json) reports to the build's console.
    "main/export_commands.cpp"
    # The framework lies below the launcher's log: an application without a log sink still says
    # why its setup failed.
    "framework/app.cpp"
    # A second start that the running launcher never answered ends on its own console, before it
    # has a window or a log of its own (docs/configuration.md).
    "framework/plugins/single_instance.cpp"
    # The console's copy of a core error, the log's own line (one line, no secret), for a person
    # who runs the launcher from a terminal.
    "app/coded_error.cpp")
# Where a thread may start without a name of its own, and why:
set(unnamed_allowed
    # The one door that names every detached thread.
    "platform/named_thread.cpp"
    "platform/named_thread.hpp")

include(${CMAKE_CURRENT_LIST_DIR}/QlmSourceFiles.cmake)
# A path below its scanned folder ("src/main/run.cpp" -> "main/run.cpp").
function(qlm_inner rel out)
  string(FIND "${rel}" "/" slash)
  math(EXPR slash "${slash} + 1")
  string(SUBSTRING "${rel}" ${slash} -1 inner)
  set(${out} "${inner}" PARENT_SCOPE)
endfunction()
set(console "")
set(starts "")   # stems (path without extension) that start a thread
set(names "")    # stems that name one
set(members "")  # FOLDER|NAME of a thread kept as a member, started where NAME is set
foreach(file ${files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  qlm_inner("${rel}" inner)
  string(REGEX REPLACE "\\.[a-z]+$" "" stem "${rel}")
  get_filename_component(folder "${rel}" DIRECTORY)
  file(STRINGS ${file} lines REGEX "std::(cerr|clog)|stderr|std::j?thread|pthread_create|CreateThread|_beginthread|name_this_thread")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    # What a comment says is no code.
    string(REGEX REPLACE "(^|[ \t])//.*$" "" code "${line}")
    if(code MATCHES "std::(cerr|clog)([^A-Za-z0-9_]|$)|(^|[^A-Za-z0-9_])stderr([^A-Za-z0-9_]|$)")
      list(FIND console_allowed "${inner}" at)
      if(at EQUAL -1)
        string(APPEND console "\n  ${rel}: ${line}")
      endif()
    endif()
    if(code MATCHES "name_this_thread\\(")
      list(APPEND names "${stem}")
    endif()
    list(FIND unnamed_allowed "${inner}" allowed)
    if(NOT allowed EQUAL -1)
      continue()
    endif()
    string(REGEX REPLACE "std::j?thread::|std::this_thread" "" bare "${code}")
    if(bare MATCHES "std::j?thread +([A-Za-z_][A-Za-z0-9_]*) *;")
      list(APPEND members "${folder}|${CMAKE_MATCH_1}|${rel}: ${line}")
    elseif(bare MATCHES "std::j?thread *[({>]|std::j?thread +[A-Za-z_][A-Za-z0-9_]* *[({]|pthread_create\\(|CreateThread\\(|_beginthread(ex)?\\(")
      list(APPEND starts "${stem}")
      set(first_${stem} "${rel}: ${line}")
    endif()
  endforeach()
endforeach()
# A member thread is started where its name is set or built, in a file of its folder.
foreach(member ${members})
  string(REPLACE "|" ";" parts "${member}")
  list(GET parts 0 folder)
  list(GET parts 1 name)
  list(GET parts 2 where)
  set(found FALSE)
  foreach(file ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    get_filename_component(other "${rel}" DIRECTORY)
    if(NOT other STREQUAL folder)
      continue()
    endif()
    file(STRINGS ${file} sets REGEX "(^|[^A-Za-z0-9_])${name} *(\\(|= *std::)")
    if(sets)
      string(REGEX REPLACE "\\.[a-z]+$" "" stem "${rel}")
      list(APPEND starts "${stem}")
      list(GET sets 0 first)
      string(STRIP "${first}" first)
      set(first_${stem} "${rel}: ${first}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    string(REGEX REPLACE "\\.[a-z]+$" "" stem "${where}")
    list(APPEND starts "${stem}")
    set(first_${stem} "${where}")
  endif()
endforeach()
set(unnamed "")
list(REMOVE_DUPLICATES starts)
foreach(stem ${starts})
  list(FIND names "${stem}" at)
  if(at EQUAL -1)
    string(APPEND unnamed "\n  ${first_${stem}}")
  endif()
endforeach()
set(text "")
if(console)
  string(APPEND text "\nA line goes to standard error, not the launcher's log (use app::append_launcher_log):${console}")
endif()
if(unnamed)
  string(APPEND text "\nA thread starts without a name (name it first thing with platform::name_this_thread, or "
                     "start it through platform::spawn_named_thread):${unnamed}")
endif()
if(text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "Every line goes to the log and every thread is named")
