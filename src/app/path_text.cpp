#include "app/path_text.hpp"

#include "app/utf8.hpp"

namespace qlm::app {

std::string lossy_text(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t len = 0;
    const char32_t cp = utf8::decode(bytes, pos, len);
    utf8::append(out, cp == utf8::kInvalid ? U'\uFFFD' : cp);
    pos += len;
  }
  return out;
}

std::string lossy_text(std::wstring_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = static_cast<char32_t>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      const char32_t low = static_cast<char32_t>(units[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
  }
  return out;
}

}  // namespace qlm::app
