/*
 * Prepares answers for httplib: common headers, the Brotli check, and bodies handed over as
 * providers of known length.
 */
#include "framework/headless/answer_bytes.hpp"

#include <memory>

namespace qlm::fw::headless {

void guard_answer(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cross-Origin-Resource-Policy", "same-origin");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Referrer-Policy", "no-referrer");
  // A Cache-Control set earlier is kept, so an answer that may be cached must set its own before
  // this call.
  if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
}

bool accepts_brotli(std::string_view header) {
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // The header is cut before the item is tested, so `continue` always moves on to the next item.
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto semi = item.find(';');
    std::string_view token = item.substr(0, semi);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token != "br") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view q = item.substr(semi + 1);
    while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
    // From index 2 on, only zeros and dots mean refusal: "q=0" and "q=0.000" give false, while the
    // 5 in "q=0.5" gives true.
    return !(q.starts_with("q=0") && q.find_first_not_of("0.", 2) == std::string_view::npos);
  }
  return false;
}

void send_as_is(httplib::Response& res, std::string body, const std::string& type) {
  if (body.empty()) return res.set_content(std::string(), type);  // nothing to compress
  // The provider runs after this function has returned and must be copyable, so its copies share
  // one body.
  auto held = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(held->size(), type,
                           [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(held->data() + offset, length);
                           });
}

void send_as_is(httplib::Response& res, std::string_view stored, const std::string& type) {
  // Only the view is captured; no bytes are copied.
  res.set_content_provider(stored.size(), type,
                           [stored](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(stored.data() + offset, length);
                           });
}

}  // namespace qlm::fw::headless
