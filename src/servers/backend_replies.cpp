#include "servers/backend_replies.hpp"

namespace qlm::servers {
namespace {

// Replies are shallow records: deeper values under skipped members are checked, not kept.
template <typename T>
std::optional<T> read_reply(std::string_view body) {
  auto tree =
      app::parse_json_tree(body, app::JsonTreeLimits{.max_depth = platform::kMaxJsonDepth, .kept_depth = 8});
  if (!tree) return std::nullopt;
  auto record = app::decode_json_tree<T>(*tree);
  if (!record) return std::nullopt;
  return std::move(*record);
}

}  // namespace

std::optional<NativeServerStatus> read_native_server_status(std::string_view body) {
  return read_reply<NativeServerStatus>(body);
}
std::optional<ServerStatus> read_server_status(std::string_view body) {
  return read_reply<ServerStatus>(body);
}
std::optional<ErrorEnvelope> read_error_envelope(std::string_view body) {
  return read_reply<ErrorEnvelope>(body);
}
std::optional<PresenceView> read_presence_view(std::string_view body) {
  return read_reply<PresenceView>(body);
}

}  // namespace qlm::servers
