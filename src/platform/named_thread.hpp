#pragma once
// Threads the launcher names for what they do ("base-install", "game-files-warm-up"): the
// kernel keeps the first 15 bytes of the name.
#include <functional>
#include <string>
#include <thread>

namespace qlm::platform {

// Names the calling thread.
void name_this_thread(const std::string& name) noexcept;

// Starts a detached thread running the body under the name; false when it cannot be started.
bool spawn_named_thread(std::string name, std::function<void()> body) noexcept;

}  // namespace qlm::platform
