#pragma once
// The player's two small choices kept beside the game's settings files, in the application-data
// folder: the display mode last saved ("gravewind-video.json") and whether DLSS is chosen
// ("gravewind-dlss.json"). A save writes them in one unit with the settings files.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/coded_error.hpp"
#include "launch/game_settings/settings_changes.hpp"
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::string_view kVideoChoiceFile = "gravewind-video.json";
inline constexpr std::string_view kDlssChoiceFile = "gravewind-dlss.json";
inline constexpr std::uint64_t kChoiceFileMaxBytes = 4096;

struct DisplayChoice {
  std::uint32_t version = 1;
  DisplayMode display_mode = DisplayMode::borderless;
};
struct DlssChoice {
  std::uint32_t version = 1;
  bool dlss = false;
};

// The file paths, or none when the application-data folder cannot be resolved.
std::optional<std::filesystem::path> video_choice_path();
std::optional<std::filesystem::path> dlss_choice_path();

// The stored choice, or none for a missing, oversized, linked, unreadable, malformed or
// wrong-version file. Never fails and logs nothing.
std::optional<DisplayMode> load_display_choice(const std::filesystem::path& path);
bool load_dlss_choice(const std::filesystem::path& path);
// The stored display mode, "borderless" without one.
DisplayMode read_display_choice();

using ChoiceResult = std::expected<void, app::CodedError>;
[[nodiscard]] ChoiceResult save_display_choice(const std::filesystem::path& path, DisplayMode mode);
[[nodiscard]] ChoiceResult save_dlss_choice(const std::filesystem::path& path, bool dlss);
[[nodiscard]] ChoiceResult remove_choice_file(const std::filesystem::path& path);

struct ChoiceSave {
  struct Video {
    std::filesystem::path path;
    DisplayMode next = DisplayMode::borderless;
  };
  struct Dlss {
    std::filesystem::path path;
    bool next = false;
  };
  std::optional<Video> video;
  std::optional<Dlss> dlss;
};

// The plan of a save, made before any settings file is written.
[[nodiscard]] std::expected<ChoiceSave, app::CodedError> prepare_choice_save(std::optional<DisplayMode> mode,
                                                                             std::optional<bool> dlss);
// The planned choices as writes that join the settings files' write set, so a save changes all of
// them together or none.
[[nodiscard]] std::expected<WriteSet, app::CodedError> choice_writes(const ChoiceSave& plan);
// A choice file as a file a write set can hold (its folder is its root).
GameConfigFile choice_file(const std::filesystem::path& path);
// The choice files a save may write (none without an application-data folder).
std::vector<GameConfigFile> choice_files();

}  // namespace qlm::launch

template <>
struct qlm::app::RecordForm<qlm::launch::DisplayChoice> {
  using T = qlm::launch::DisplayChoice;
  static constexpr std::string_view name = "DisplayChoice";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("version", &T::version), field("displayMode", &T::display_mode)};
};
template <>
struct qlm::app::RecordForm<qlm::launch::DlssChoice> {
  using T = qlm::launch::DlssChoice;
  static constexpr std::string_view name = "DlssChoice";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("version", &T::version), field("dlss", &T::dlss)};
};
