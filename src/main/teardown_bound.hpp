#pragma once
// The last stretch of an exit is taking the program apart: windows and their listeners, the
// plug-ins, the task pools. None of it may keep a closing launcher alive (a hung one would take
// every later start's hand-over and show nothing), so once the exit sequence has run the process
// ends within a bound, with its exit code, whatever is still waiting then.
#include <chrono>

namespace qlm::main {

inline constexpr std::chrono::seconds kTeardownBound{5};

// Starts the bound once per process (later calls do nothing); `code` is the process's exit code.
void arm_teardown_bound(int code, std::chrono::milliseconds bound = kTeardownBound);

}  // namespace qlm::main
