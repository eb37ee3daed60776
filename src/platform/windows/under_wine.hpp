#pragma once
// Whether this process runs under Wine, whose system libraries need a few things done otherwise
// (its TLS layer: http/tls_calls_in_line.hpp, http/handshake_turns.hpp).
#include <windows.h>

namespace qlm::platform::windows {

inline bool under_wine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace qlm::platform::windows
