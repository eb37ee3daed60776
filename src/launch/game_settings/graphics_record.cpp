/*
 * Runs the generic record decoder for the two settings records and hands back either the value or
 * just the decoder's message as a plain string.
 */
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

[[nodiscard]] std::expected<Graphics, std::string> deserialize_graphics(const nlohmann::json& value) {
  auto g = app::decode_json_value<Graphics>(value);
  if (!g) return std::unexpected(std::move(g.error().message));
  return *g;
}

[[nodiscard]] std::expected<Resolution, std::string> deserialize_resolution(const nlohmann::json& value) {
  auto r = app::decode_json_value<Resolution>(value);
  if (!r) return std::unexpected(std::move(r.error().message));
  return *r;
}

}  // namespace qlm::launch
