#include "platform/windows/http/handshake_turns.hpp"

#include "platform/windows/under_wine.hpp"

namespace qlm::platform::windows {

std::unique_lock<std::mutex> take_handshake_turn() {
  if (!under_wine()) return {};
  // The table it guards is the process's, so the turn is too.
  static std::mutex turn;
  return std::unique_lock(turn);
}

}  // namespace qlm::platform::windows
