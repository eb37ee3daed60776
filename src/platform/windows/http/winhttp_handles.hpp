#pragma once
// WinHTTP handles and wide texts that clean up after themselves.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <utility>

namespace qlm::platform::windows::winhttp {

// A WinHTTP handle, closed when it goes.
struct InternetHandle {
  HINTERNET h = nullptr;
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  InternetHandle(InternetHandle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) {
      if (h != nullptr) WinHttpCloseHandle(h);
      h = std::exchange(other.h, nullptr);
    }
    return *this;
  }
  ~InternetHandle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};

// A wide text whose buffer is wiped when it goes (the header lines may carry a bearer).
struct WipedWide {
  std::wstring text;
  ~WipedWide() { SecureZeroMemory(text.data(), text.capacity() * sizeof(wchar_t)); }
};

}  // namespace qlm::platform::windows::winhttp
