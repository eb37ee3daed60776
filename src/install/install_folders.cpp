#include "install/install_folders.hpp"

#include <mutex>
#include <vector>

#include "app/app_data_dir.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_workers.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "platform/data_folders.hpp"
#include "platform/folder_path.hpp"
#include "platform/free_space.hpp"
#include "platform/games_root.hpp"
#include "platform/utf8_path.hpp"
#include "platform/volume_kind.hpp"
#include "platform/file_at.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

struct Remembered {
  std::mutex mutex;
  std::optional<fs::path> folder;
};
Remembered& remembered() {
  static Remembered r;
  return r;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// The path with every link of its existing part resolved; itself when even that fails.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  auto out = fs::weakly_canonical(path, ec);
  return ec ? path : platform::normal_folder_path(out);
}

}  // namespace

std::uint64_t base_download_bytes() {
  const auto* list = base_manifest();
  if (!list) return embedded_base_list_total();
  std::uint64_t total = 0;
  for (const auto& e : list->entries) total += e.size;
  return total;
}

std::uint64_t base_required_bytes() { return required_space(base_download_bytes()); }

fs::path default_install_folder() {
  return platform::normal_folder_path(platform::default_games_root() / "Games" /
                                      platform::utf8_path(kGameFolderName));
}

fs::path suggested_install_folder() {
  {
    std::lock_guard lock(remembered().mutex);
    if (remembered().folder) return *remembered().folder;
  }
  return default_install_folder();
}

void remember_install_folder(std::optional<fs::path> folder) {
  if (folder) folder = platform::normal_folder_path(*folder);
  std::lock_guard lock(remembered().mutex);
  remembered().folder = std::move(folder);
}

fs::path install_target_folder(const fs::path& picked) {
  const fs::path chosen = platform::normal_folder_path(picked);
  const std::string last = app::path_text(chosen.filename());
  if (platform::utf8_path(last) == chosen.filename() && install_config::ascii_iequals(last, kGameFolderName))
    return chosen;
  std::error_code ec;
  if (std::filesystem::is_directory(chosen / "Morrow", ec)) return chosen;
  return chosen / platform::utf8_path(kGameFolderName);
}

bool on_drive_games_never_start_from(const fs::path& folder) {
  fs::path at = folder;
  std::error_code ec;
  while (!fs::is_directory(at, ec)) {
    if (!at.has_relative_path() || at.parent_path() == at) return false;
    at = at.parent_path();
  }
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
  out.enough_space = !(out.free_bytes && *out.free_bytes < out.required_bytes);
  std::error_code ec;
  out.has_game = fs::is_regular_file(install_config::game_exe_in_root(folder), ec);
  return out;
}

bool inside_launcher_folders(const fs::path& folder) {
  std::vector<fs::path> own;
  if (auto data = platform::roaming_data_dir())
    own.push_back(*data / platform::utf8_path(app::kApplicationIdentifier));
  if (auto local = platform::local_data_dir())
    own.push_back(*local / platform::utf8_path(app::kApplicationIdentifier));
  if (auto cache = platform::cache_data_dir())
    own.push_back(*cache / platform::utf8_path(app::kApplicationIdentifier));
  // The log folder's parent: the launcher's local folder holds the content-pak record too.
  if (auto logs = app::log_folder()) own.push_back(logs->parent_path());
  const fs::path plain = platform::normal_folder_path(folder);
  const fs::path real = resolved(plain);
  for (const auto& o : own) {
    const fs::path mine = platform::normal_folder_path(o);
    if (within(plain, mine) || within(real, resolved(mine))) return true;
  }
  return false;
}

std::optional<fs::path> official_game_folder(const fs::path& data_dir) {
  if (auto exe = install_config::read_install_config(data_dir)) {
    if (auto root = install_config::game_root_from_exe(platform::utf8_path(*exe).parent_path()))
      return platform::normal_folder_path(*root);
  }
  if (auto stored = install_config::load_starter_folder_choice(
          data_dir / platform::utf8_path(install_config::kStarterChoiceFile))) {
    if (auto folder = install_config::check_game_starter_folder(*stored)) return folder;
  }
  return std::nullopt;
}

}  // namespace qlm::install
