/*
 * Converts capability names to codes and back, relying on the enumeration and the name table
 * having the same order, so that a code is simply an index.
 */
#include "launch/game_settings/capability.hpp"

#include <algorithm>

namespace qlm::launch {

std::optional<Capability> capability_index(std::string_view name) {
  for (std::size_t i = 0; i < kCapabilityNames.size(); ++i)
    if (kCapabilityNames[i] == name) return static_cast<Capability>(i);
  return std::nullopt;
}

CapabilityList normalize_capability_names(const std::vector<std::string>& names) {
  CapabilityList out;
  for (const auto& n : names)
    if (auto c = capability_index(n)) out.push_back(*c);
  // Sorting puts repeats side by side, which std::unique needs: "dlss", "dx12", "dlss" gives codes
  // 2, 0, 2, then 0, 2, 2, then 0, 2.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool has_capability(const CapabilityList& list, Capability c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

nlohmann::ordered_json capability_names_json(const CapabilityList& list) {
  auto out = nlohmann::ordered_json::array();
  for (auto c : list) out.push_back(std::string(capability_name(c)));
  return out;
}

}  // namespace qlm::launch
