#include "platform/system_languages.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kMaxPreferred = 16;

}  // namespace

// The user's preferred interface languages ("de-DE", "pt-BR", ...), most preferred first.
std::vector<std::string> system_ui_locale() {
  std::vector<std::string> names;
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return names;
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return names;
  // A list of texts each ending in a null, the whole ending in one more.
  std::size_t start = 0;
  while (start < buffer.size() && buffer[start] != L'\0' && names.size() < kMaxPreferred) {
    const std::size_t end = buffer.find(L'\0', start);
    names.push_back(windows::to_utf8(std::wstring_view(buffer).substr(start, end - start)));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return names;
}

}  // namespace qlm::platform
