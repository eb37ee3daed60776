#pragma once
// GameUserSettings.ini: its display, frame-rate, camera and quality keys mapped to the Graphics
// fields both ways, and the narrow write of the display mode alone before the game starts.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "launch/game_settings/settings_files.hpp"
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::string_view kUserSection = "[/Script/Morrow.MorrowGameUserSettings]";
inline constexpr std::string_view kScalabilitySection = "[ScalabilityGroups]";

struct GraphicsRead {
  Graphics values;          // every field the two files do not give validly is absent
  bool file_found = false;  // GameUserSettings.ini exists
};

// Reads GameUserSettings.ini and AshveilOptions.ini (a missing file reads as empty).
[[nodiscard]] std::expected<GraphicsRead, app::CodedError> read_graphics_files(
    const GameConfigFile& user_settings, const GameConfigFile& options);
// The Graphics fields that GameUserSettings.ini holds, from its text.
void read_user_settings_text(std::string_view text, Graphics& out);
// The text with the change's fields of GameUserSettings.ini set; the rest stays byte for byte.
std::string apply_user_settings(std::string_view text, const Graphics& change);
std::optional<Resolution> read_resolution_pair(std::string_view text, std::string_view width_key,
                                               std::string_view height_key);
std::optional<bool> parse_ini_bool(std::string_view value);
// Sets the three display mode keys to the code digit; true when the file was written.
[[nodiscard]] std::expected<bool, app::CodedError> write_display_mode_ini(const GameConfigFile& user_settings,
                                                                          std::string_view digit);

// Whether a change holds a field of GameUserSettings.ini.
bool touches_user_settings(const Graphics& change);

// The value forms of the file.
std::string whole_number_text(std::uint32_t v);  // 60 -> "60.000000"
std::string hundredths_text(std::uint32_t v);    // 125 -> "1.250000"
std::string display_mode_digit(DisplayMode m);   // "0", "1", "2"

}  // namespace qlm::launch
