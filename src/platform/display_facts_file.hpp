#pragma once
// Display facts written down, on either system: what the system would report about its displays,
// as a file a test build stands in for the machine's (JSON: modes, current, devices with name and
// primary, adapters).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_devices.hpp"

namespace qlm::platform {

struct DisplayFacts {
  std::vector<RawDisplayMode> modes;  // in their listed order
  std::optional<RawDisplayMode> current;
  std::vector<RawDisplayDevice> devices;
  std::vector<std::u16string> adapters;
};

std::optional<DisplayFacts> read_display_facts_file(const std::filesystem::path& file);

// Builds with development overrides take the facts of the file QLM_DISPLAY_FACTS names (none
// read from it when it cannot be read); none when it is unset, and always none in other builds.
std::optional<DisplayFacts> display_facts_override();

// UTF-8 as the UTF-16 the display names come in; malformed bytes become U+FFFD.
std::u16string display_text_utf16(std::string_view utf8);

}  // namespace qlm::platform
