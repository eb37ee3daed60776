/*
 * Works out where the base game is to be installed, how much space that takes and whether the
 * place is usable, and finds the folder of a game that is already there. The player's pick lives
 * in the install job, and the functions here only read or replace it. The size of the download
 * comes from the base file list and feeds the space check. Questions about the disk that cannot be
 * answered do not count against a folder.
 */
#include "install/install_folders.hpp"

#include "app/path_text.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_workers.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "platform/folder_path.hpp"
#include "platform/free_space.hpp"
#include "platform/games_root.hpp"
#include "platform/utf8_path.hpp"
#include "platform/volume_kind.hpp"
#include "platform/file_at.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::uint64_t base_download_bytes() {
  const auto* list = base_manifest();
  // Without a parsed list the total stored with the embedded list stands in, so the space check
  // still has a figure to work with.
  if (!list) return embedded_base_list_total();
  std::uint64_t total = 0;
  for (const auto& e : list->entries) total += e.size;
  return total;
}

std::uint64_t base_required_bytes() { return required_space(base_download_bytes()); }

platform::NormalFolder default_install_folder() {
  return platform::NormalFolder(platform::default_games_root() / "Games")
      .child(platform::utf8_path(kGameFolderName));
}

platform::NormalFolder suggested_install_folder(const std::shared_ptr<BaseInstallJob>& job) {
  if (job)
    if (auto picked = job->folder_choice().picked()) return *picked;
  return default_install_folder();
}

void remember_install_folder(BaseInstallJob& job, std::optional<platform::NormalFolder> folder) {
  job.folder_choice().remember(std::move(folder));
}

platform::NormalFolder install_target_folder(const platform::NormalFolder& chosen) {
  const fs::path name = chosen.path().filename();
  const std::string last = app::path_text(name);
  // The name is compared as text only if it survives the trip to UTF-8 and back. A folder
  // "gravewind" is then taken as it is, while "Stuff" without a Morrow folder becomes
  // "Stuff/Gravewind".
  if (platform::utf8_path(last) == name && install_config::ascii_iequals(last, kGameFolderName))
    return chosen;
  std::error_code ec;
  if (std::filesystem::is_directory(chosen.path() / "Morrow", ec)) return chosen;
  return chosen.child(platform::utf8_path(kGameFolderName));
}

bool on_drive_games_never_start_from(const fs::path& folder) {
  fs::path at = folder;
  std::error_code ec;
  // Climbs to the nearest folder that exists, as the target is often not created yet. The test
  // below ends the climb at a root, or when a relative path runs out of parents.
  while (!fs::is_directory(at, ec)) {
    if (!at.has_relative_path() || at.parent_path() == at) return false;
    at = at.parent_path();
  }
  // Links are resolved first, so the drive judged is the one the files would really land on.
  const fs::path real = fs::canonical(at, ec);
  if (ec) return false;
  auto opened = platform::open_folder(real);
  if (!opened) return false;
  const auto kind = platform::volume_kind(opened->get());
  return kind == platform::VolumeKind::remote || kind == platform::VolumeKind::optical_or_memory;
}

InstallSpace check_install_space(const fs::path& folder) {
  InstallSpace out;
  const auto free = platform::free_disk_space(folder);
  if (free.ok) out.free_bytes = free.bytes;
  out.game_dir = app::path_text(folder);
  out.required_bytes = base_required_bytes();
  // Unknown free space counts as enough. With 12 bytes required, 12 free is enough and 11 is not.
  out.enough_space = !(out.free_bytes && *out.free_bytes < out.required_bytes);
  std::error_code ec;
  out.has_game = fs::is_regular_file(install_config::game_exe_in_root(folder), ec);
  return out;
}

std::optional<platform::NormalFolder> official_game_folder(const fs::path& data_dir) {
  if (auto exe = install_config::read_install_config(data_dir)) {
    // An executable that does not sit in the game's folder layout gives no root, and the search
    // goes on to the stored choice.
    if (auto root = install_config::game_root_from_exe(platform::utf8_path(*exe).parent_path()))
      return platform::NormalFolder(*root);
  }
  if (auto stored = install_config::load_starter_folder_choice(
          data_dir / platform::utf8_path(install_config::kStarterChoiceFile))) {
    // The stored choice is checked again before it is answered; one that fails the check gives
    // none.
    if (auto folder = install_config::check_game_starter_folder(*stored))
      return platform::NormalFolder(*folder);
  }
  return std::nullopt;
}

}  // namespace qlm::install
