#include "platform/windows/http/handshake_turns.hpp"

#include <windows.h>

namespace qlm::platform::windows {

namespace {

bool tls_layer_needs_turns() {
  static const bool under_wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return under_wine;
}

}  // namespace

std::unique_lock<std::mutex> take_handshake_turn() {
  if (!tls_layer_needs_turns()) return {};
  // The table it guards is the process's, so the turn is too.
  static std::mutex turn;
  return std::unique_lock(turn);
}

}  // namespace qlm::platform::windows
