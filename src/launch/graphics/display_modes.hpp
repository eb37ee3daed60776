#pragma once
// The three facts about the computer that the graphics settings need: the display modes of the
// default display, the desktop's current resolution and the graphics adapters' names. Asked of the
// system afresh on every call (a change of monitor shows at the next command).
#include <optional>
#include <string>
#include <vector>

#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::size_t kMaxDisplayModes = 4096;
inline constexpr std::size_t kMaxAdapters = 16;
inline constexpr std::size_t kAdapterNameChars = 128;

struct AdapterFacts {
  std::optional<std::string> primary;  // the adapter of the primary display, else the first named one
  std::vector<std::string> listed;     // the present display-class devices, in the system's order
};

// Modes within 800..7680 by 600..4320, largest first (by width, then height), without repeats.
std::vector<Resolution> list_display_modes();
// The current desktop mode; else the largest listed mode; else 1920 by 1080. Not limited.
Resolution desktop_resolution();
AdapterFacts display_adapter_names();
// An adapter name from a UTF-16 buffer: up to the first NUL, control characters dropped, at most
// 128 characters, white space trimmed; none when nothing is left.
std::optional<std::string> clean_adapter_name(const char16_t* units, std::size_t length);

// The same steps over already listed sizes (the system's order, repeats included).
std::vector<Resolution> filter_display_modes(const std::vector<Resolution>& raw);

}  // namespace qlm::launch
