#pragma once
// What the program's entry needs of the system: its arguments as UTF-8 text, a writer that a
// vanished reader does not end, and close requests from outside (another launcher closing this
// one before an update, the session ending).
#include <functional>
#include <string>
#include <vector>

namespace qlm::platform {

// The command line's words, the program first: Linux's as they came; Windows reads its own
// UTF-16 command line, since the narrow arguments would be in the system's code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// A write to a pipe or socket whose reader is gone fails instead of ending the process (Linux
// ignores SIGPIPE; Windows never ends a process for it).
void ignore_broken_pipes() noexcept;

// Libraries the program loads come from the system folder alone, never from the program's own
// folder (a Downloads folder where anyone may have left a library of a system library's name)
// or the working folder. Windows: the system libraries that are not KnownDLLs are delay-loaded
// and load after this; Linux's loader never searches the program's folder.
void load_system_libraries_from_system_folder_only() noexcept;

// Calls `on_close` (on a thread of its own) for every close request from outside: Linux SIGTERM;
// Windows a close message to the process's hidden top-level window (what a launcher closing its
// other instances posts) or the session ending. Set up once, first thing, before other threads.
void watch_close_requests(std::function<void()> on_close);

}  // namespace qlm::platform
