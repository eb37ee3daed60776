#pragma once
// The runtime capabilities: which optional graphics features the game runtime applied in the game
// folder offers. A capability list is ascending by code, without repeats, possibly empty.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qlm::launch {

enum class Capability : std::uint8_t { dx12, fsr2, dlss, reflex, framegen, profiles, sharpen, perfmeter };
using CapabilityList = std::vector<Capability>;

inline constexpr std::array<std::string_view, 8> kCapabilityNames{
    "dx12", "fsr2", "dlss", "reflex", "framegen", "profiles", "sharpen", "perfmeter"};

inline std::string_view capability_name(Capability c) {
  return kCapabilityNames[static_cast<std::size_t>(c)];
}
// The exact (byte for byte, case-sensitive) name's capability, or none.
std::optional<Capability> capability_index(std::string_view name);
// Known names become their capabilities, in ascending order, each once; other names are dropped.
CapabilityList normalize_capability_names(const std::vector<std::string>& names);
bool has_capability(const CapabilityList& list, Capability c);
// The list as the interface sees it: its names in code order.
nlohmann::ordered_json capability_names_json(const CapabilityList& list);

}  // namespace qlm::launch
