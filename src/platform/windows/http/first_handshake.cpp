#include "platform/windows/http/first_handshake.hpp"

#include <windows.h>

#include <atomic>

namespace qlm::platform::windows {

namespace {

// The process's: it is the process's first handshake that has to come alone.
struct FirstHandshake {
  std::mutex turn;
  std::atomic<bool> completed{false};
};

FirstHandshake& first_handshake() {
  static auto* state = [] {
    auto* made = new FirstHandshake();  // requests may still end during static teardown
    const bool under_wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    made->completed = !under_wine;
    return made;
  }();
  return *state;
}

}  // namespace

std::unique_lock<std::mutex> take_first_handshake_turn() {
  auto& first = first_handshake();
  if (first.completed) return {};
  std::unique_lock held(first.turn);
  // The one before may have been the first to complete.
  if (first.completed) return {};
  return held;
}

void handshake_completed() { first_handshake().completed = true; }

}  // namespace qlm::platform::windows
