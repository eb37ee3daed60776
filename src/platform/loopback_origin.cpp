/*
 * Judges an origin by its parsed parts rather than by its text, so a longer host such as
 * localhost.example fails the exact comparison despite its beginning.
 */
#include "platform/loopback_origin.hpp"

#include "text/unicode_space.hpp"
#include "platform/url.hpp"

namespace qlm::platform {

bool is_loopback_http_origin(std::string_view text) {
  const auto url = parse_url(text::trim_unicode_space(text));
  if (!url) return false;
  return url->scheme == "http" && url->username.empty() && url->password.empty() && !url->query &&
         !url->fragment && (url->path.empty() || url->path == "/") &&
         (url->host == "127.0.0.1" || url->host == "localhost");
}

}  // namespace qlm::platform
