/*
 * Converts text between UTF-8 and UTF-16 and builds log texts for Windows error codes. Both
 * conversions call the system twice, first to learn the length and then to fill a string of
 * exactly that size.
 */
#include "platform/windows/wide_text.hpp"

#include <windows.h>

namespace qlm::platform::windows {

std::wstring to_wide(std::string_view utf8) {
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // With an explicit length no terminating null is counted or written.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string error_text(unsigned long code) {
  std::string text = "error " + std::to_string(code);
  wchar_t* message = nullptr;
  // Inserts such as %1 stay as they are, because no arguments are supplied for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n > 0 && message != nullptr) {
    std::wstring_view view(message, n);
    // System messages usually end in a line break, which would split the log line; a code without
    // a message leaves just "error N".
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    text += ": " + to_utf8(view);
  }
  if (message != nullptr) LocalFree(message);
  return text;
}

}  // namespace qlm::platform::windows
