#include "qlmid/wipe.hpp"

#include "platform/credentials/secret_text.hpp"

namespace qlm::qlmid {

void wipe_text(std::string& text) noexcept { platform::wipe_string(text); }

void wipe_json_value(nlohmann::json& value) noexcept {
  if (value.is_string()) {
    wipe_text(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& element : value) {
      wipe_json_value(element);
    }
  }
}

void wipe_json_tree(app::JsonNode& node) noexcept {
  wipe_text(node.text);
  for (auto& item : node.items) wipe_json_tree(item);
  for (auto& member : node.members) wipe_json_tree(member.second);
}

}  // namespace qlm::qlmid
