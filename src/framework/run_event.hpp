#pragma once
// Events of the application's life that the framework reports to the run-event callback.
#include <optional>
#include <string>

namespace qlm::fw {

struct RunEvent {
  enum class Kind { ready, exit_requested, exit, window_close_requested, window_destroyed };
  Kind kind = Kind::ready;
  std::optional<int> exit_code;  // exit_requested: the requested code, if any
  std::string window_label;      // window events
  // exit_requested: set by the callback to keep the application running.
  bool prevent_exit = false;
};

}  // namespace qlm::fw
