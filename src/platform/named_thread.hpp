#pragma once
// Threads the launcher names for what they do ("base-install", "game-files-warm-up"): the
// kernel keeps the first 15 bytes of the name.
#include <functional>
#include <string>
#include <thread>

namespace qlm::platform {

// Names the calling thread.
void name_this_thread(const std::string& name) noexcept;

// Starts a thread running the body under the name, detached from its start: nothing joins it,
// and its record is the system's to free when it ends. False when it cannot be started.
// Every thread nobody joins starts here, never as a `std::thread` detached after its start: on
// Windows the threads library can give the record of a thread that ended before its `detach()`
// to two later threads, which then run one body twice (and another never).
bool spawn_named_thread(std::string name, std::move_only_function<void()> body) noexcept;

}  // namespace qlm::platform
