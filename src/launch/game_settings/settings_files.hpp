#pragma once
// The game's own settings files, in its per-user settings folder below the local data folder:
// located, read and decoded keeping their encoding, and written back atomically through a sibling
// named after the file with ".ashveil-tmp" appended. Every operation stays inside the local data
// folder and refuses to pass through a link. Every failure is the bare "CORE_LAUNCH_SETTINGS_FAILED";
// its detail goes only to the log.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"

namespace qlm::launch {

inline constexpr std::string_view kSettingsFailed = "CORE_LAUNCH_SETTINGS_FAILED";
inline constexpr std::uint64_t kSettingsFileMaxBytes = 1'048'576;

enum class ConfigKind : std::uint8_t { game_user_settings, ashveil_options, engine };

struct GameConfigFile {
  std::filesystem::path root;  // the local data folder; every operation is confined to it
  std::filesystem::path path;  // root / Morrow / Saved / Config / WindowsClient / the file name
};

enum class TextEncoding : std::uint8_t { utf8, utf8_bom, utf16le_bom };

struct SettingsText {
  std::string text;  // UTF-8; never holds a NUL character
  TextEncoding encoding = TextEncoding::utf8;
  friend bool operator==(const SettingsText&, const SettingsText&) = default;
};

using SettingsResult = std::expected<void, app::CodedError>;

// The file of that kind, or none when no local data folder resolves.
std::optional<GameConfigFile> game_config_paths(ConfigKind kind);
// The three files in kind order, or none when no local data folder resolves.
std::optional<std::array<GameConfigFile, 3>> game_config_files();

// The path guard: the path lies under the root, every component below it is a plain name, and no
// existing component from the root down (the file included) is a link.
[[nodiscard]] SettingsResult check_config_path(const std::filesystem::path& root,
                                               const std::filesystem::path& path);

// The file's text, none when it does not exist.
[[nodiscard]] std::expected<std::optional<SettingsText>, app::CodedError> read_settings_text(
    const GameConfigFile& file);
// The text of the bytes, or none when they are not a text that can be kept exactly.
std::optional<SettingsText> decode_text_file(std::string_view bytes);
// The bytes of a text in an encoding.
std::string encode_text(const SettingsText& text);
[[nodiscard]] SettingsResult write_settings_text(const GameConfigFile& file, std::string_view text,
                                                 TextEncoding encoding);
// The two halves of a write, for a save of several files that a kill must not leave half done:
// the new bytes written and flushed into the file's temporary sibling (the file itself untouched),
// then that sibling moved over the file. A failed move removes the sibling.
[[nodiscard]] SettingsResult stage_settings_text(const GameConfigFile& file, std::string_view text,
                                                 TextEncoding encoding);
[[nodiscard]] SettingsResult place_staged_text(const GameConfigFile& file);
// Whether anything stands at the file's temporary sibling (a link is not followed), and its
// removal (none there is no failure).
bool staged_text_exists(const GameConfigFile& file);
[[nodiscard]] SettingsResult discard_staged_text(const GameConfigFile& file);
// The temporary sibling: the file's name with ".ashveil-tmp" appended.
std::filesystem::path settings_temp_path(const std::filesystem::path& path);
// Puts back an earlier state: the previous text in its own encoding, or no file at all.
[[nodiscard]] SettingsResult restore_settings_text(const GameConfigFile& file,
                                                   const std::optional<SettingsText>& previous);

// The failure of a settings-file operation: the detail logged, the bare code answered.
app::CodedError settings_failure(std::string_view detail);

}  // namespace qlm::launch
