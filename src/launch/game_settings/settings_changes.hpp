#pragma once
// A change of the graphics settings, or a restore of the game's defaults, written to the game's
// settings files (and the stored choices) as one unit: every new text staged first, then moved
// into place under a save record; a move that fails puts the earlier files back.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "launch/game_settings/settings_files.hpp"
#include "launch/game_settings/capability.hpp"
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::string_view kVideoPartial = "CORE_GAME_VIDEO_PARTIAL";

struct SettingsWrite {
  GameConfigFile file;
  std::string text;
  TextEncoding encoding = TextEncoding::utf8;
  std::optional<SettingsText> previous;  // none: the file did not exist
};

// In file order: GameUserSettings.ini, AshveilOptions.ini, Engine.ini; only files that change.
using WriteSet = std::vector<SettingsWrite>;
using ConfigFiles = std::array<GameConfigFile, 3>;

// Whether a change keeps every validity rule for the current values, the detected display modes
// and the runtime's capabilities.
bool check_graphics_change(const Graphics& change, const Graphics& current,
                           const std::vector<Resolution>& modes, const CapabilityList& capabilities);
// The change completed by the coupling rules (upscaler, graphics interface, render scale, sharpening).
Graphics derive_graphics_change(const Graphics& change, const Graphics& current,
                                const CapabilityList& capabilities);
// The render scale of an upscaler mode at a pixel count.
std::uint8_t render_scale_for(UpscalerMode mode, std::uint64_t pixels);

// `also`: further files that change with them (the stored choices), written last.
[[nodiscard]] std::expected<WriteSet, app::CodedError> write_graphics_files(const ConfigFiles& files,
                                                                            const Graphics& change,
                                                                            WriteSet also = {});
// Writes the set as one unit: a kill at any moment leaves every file as before or, once the next
// start, save or Play has finished the save (finish_interrupted_save), every file as after.
[[nodiscard]] std::expected<WriteSet, app::CodedError> commit_settings_writes(WriteSet set);
// Puts back the first n entries, the last first; every one is tried.
[[nodiscard]] std::expected<void, app::CodedError> roll_back_settings_writes(const WriteSet& set,
                                                                             std::size_t n);
[[nodiscard]] std::expected<void, app::CodedError> undo_settings_writes(const WriteSet& set);

// The game's defaults for a display of that size (limited to the resolution bounds).
Graphics default_graphics(std::uint32_t width, std::uint32_t height);
struct DefaultTexts {
  std::string user_settings;
  std::string options;
};
DefaultTexts default_settings_texts(std::string_view user_settings, std::string_view options,
                                    std::uint32_t width, std::uint32_t height);
[[nodiscard]] std::expected<WriteSet, app::CodedError> restore_graphics_files(const ConfigFiles& files,
                                                                              std::uint32_t width,
                                                                              std::uint32_t height,
                                                                              WriteSet also = {});

// Limits a size to the resolution bounds: width 800 to 7680, height 600 to 4320.
Resolution limit_resolution(std::uint32_t width, std::uint32_t height);

}  // namespace qlm::launch
