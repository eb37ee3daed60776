/*
 * Rebuilds a byte string one code point at a time.
 */
#include "app/path_text.hpp"

#include "text/utf8.hpp"

namespace qlm::app {

std::string lossy_text(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t len = 0;
    const char32_t cp = text::utf8::decode(bytes, pos, len);
    text::utf8::append(out, cp == text::utf8::kInvalid ? U'\uFFFD' : cp);
    // The loop advances by the length decode reports, for invalid sequences as well.
    pos += len;
  }
  return out;
}

}  // namespace qlm::app
