#pragma once
// Whether a first run of the game is requested: set at setup from the command line and by a
// second start; read, never cleared, by the first-run command.
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace qlm::app {

inline constexpr std::string_view kFirstRunArg = "--first-run=gravewind";
inline constexpr std::string_view kFirstRunGame = "gravewind";

class FirstRunState {
 public:
  explicit FirstRunState(bool requested = false) : requested_(requested) {}
  void request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  bool requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  mutable std::mutex mutex_;
  bool requested_;
};

// True only for a command line (without the program path) of exactly the one first-run argument.
inline bool parse_first_run_arg(std::span<const std::string> args_after_program) {
  return args_after_program.size() == 1 && args_after_program[0] == kFirstRunArg;
}

}  // namespace qlm::app
