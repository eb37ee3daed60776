#pragma once
// The controller's threads: detached, named as the overlay's threads are named, never joined.
#include <functional>
#include <string>

namespace qlm::overlay {

// False when the thread could not be started (the body then never runs).
bool start_named_thread(std::string name, std::function<void()> body);

}  // namespace qlm::overlay
