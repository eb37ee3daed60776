#include "framework/call_body.hpp"

namespace qlm::fw {

std::expected<void, std::string> read_call_body(Invocation& inv, std::string_view content_type,
                                                const std::string& body) {
  if (content_type.starts_with("application/octet-stream")) {
    inv.bytes_payload = true;
    return {};
  }
  if (body.empty()) return {};
  // The reader would stop at a NUL byte and take the rest for the end of its input.
  Json parsed = body.find('\0') == std::string::npos ? Json::parse(body, nullptr, false) : Json(Json::value_t::discarded);
  if (parsed.is_discarded()) return std::unexpected("invalid args: the request body is not valid JSON");
  if (!parsed.is_null() && !parsed.is_object()) {
    return std::unexpected("invalid args: the arguments of command " + inv.command +
                           " must be a JSON object");
  }
  if (parsed.is_object()) inv.args = std::move(parsed);
  return {};
}

}  // namespace qlm::fw
