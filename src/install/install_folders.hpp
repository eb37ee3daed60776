#pragma once
// Where the base game goes: the default folder (Games/Gravewind in the home folder), the target
// folder inside a picked one, the space check of a folder and the official install's game folder.
// The player's pick itself is kept by the launcher's base install job (install_folder_choice.hpp).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/record_codec.hpp"
#include "install/base/base_install_job.hpp"
#include "platform/folder_path.hpp"

namespace qlm::install {

inline constexpr std::string_view kGameFolderName = "Gravewind";

// What an install into an empty folder downloads: the embedded list's files.
std::uint64_t base_download_bytes();
// The free space that download needs, with the workers' margin.
std::uint64_t base_required_bytes();

struct InstallSpace {
  std::string game_dir;
  std::optional<std::uint64_t> free_bytes;
  std::uint64_t required_bytes = 0;
  bool enough_space = true;
  bool has_game = false;
};

// Games/Gravewind below the system's default games root (platform/games_root.hpp: the home
// folder; on Windows the roomiest fixed drive). Every folder answered here is in the one form of
// a folder path (platform/folder_path.hpp).
platform::NormalFolder default_install_folder();
// The folder the job keeps as the player's pick, else the default (also without a job).
platform::NormalFolder suggested_install_folder(const std::shared_ptr<BaseInstallJob>& job);
// Replaces the job's pick; none clears it.
void remember_install_folder(BaseInstallJob& job, std::optional<platform::NormalFolder> folder);

// The chosen folder itself when it is named Gravewind (any case) or already holds a Morrow
// folder, else the chosen folder joined with Gravewind.
platform::NormalFolder install_target_folder(const platform::NormalFolder& chosen);

InstallSpace check_install_space(const std::filesystem::path& folder);

// Whether the folder (or, while it does not exist yet, its nearest existing parent; links
// followed) lies on a network, optical or memory drive, which the volume test the start of a game
// applies to its program refuses: a game installed there would never start. A folder that
// cannot be opened is left to the checks of the install itself.
bool on_drive_games_never_start_from(const std::filesystem::path& folder);

// The game folder of install.json's executable, else of the stored folder choice; none.
std::optional<platform::NormalFolder> official_game_folder(const std::filesystem::path& data_dir);

}  // namespace qlm::install

template <>
struct qlm::app::RecordForm<qlm::install::InstallSpace> {
  using S = qlm::install::InstallSpace;
  static constexpr std::string_view name = "InstallSpace";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("gameDir", &S::game_dir),
      field("freeBytes", &S::free_bytes),
      field("requiredBytes", &S::required_bytes),
      field("enoughSpace", &S::enough_space),
      field("hasGame", &S::has_game),
  };
};
