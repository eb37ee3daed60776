#include "framework/call_body.hpp"

#include "platform/json_read.hpp"

namespace qlm::fw {

[[nodiscard]] std::expected<void, std::string> read_call_body(Invocation& inv, std::string_view content_type,
                                                              const std::string& body) {
  if (content_type.starts_with("application/octet-stream")) {
    inv.bytes_payload = true;
    return {};
  }
  if (body.empty()) return {};
  // A key given twice would otherwise be read as its last copy; nesting is bounded so that no
  // argument's copy or comparison recurses without end.
  auto parsed = platform::read_ordered_json(body);
  if (!parsed) {
    switch (parsed.error().fault) {
      case platform::JsonReadFault::too_deep:
        return std::unexpected("invalid args: the arguments of command " + inv.command +
                               " nest deeper than " + std::to_string(platform::kMaxJsonDepth) + " levels");
      case platform::JsonReadFault::duplicate_key:
        return std::unexpected("invalid args: the arguments of command " + inv.command + " give a key twice");
      case platform::JsonReadFault::syntax:
        break;
    }
    return std::unexpected("invalid args: the request body is not valid JSON");
  }
  if (!parsed->is_null() && !parsed->is_object()) {
    return std::unexpected("invalid args: the arguments of command " + inv.command +
                           " must be a JSON object");
  }
  if (parsed->is_object()) inv.args = std::move(*parsed);
  return {};
}

}  // namespace qlm::fw
