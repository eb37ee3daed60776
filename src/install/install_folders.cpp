#include "install/install_folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "app/path_text.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_workers.hpp"
#include "install/config/game_folder.hpp"
#include "install/config/install_config.hpp"
#include "install/config/starter_choice.hpp"
#include "platform/free_space.hpp"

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
  fs::path home;
  if (const char* env = ::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty() || !home.is_absolute()) home = "/";
  return home / "Games" / std::string(kGameFolderName);
}

fs::path suggested_install_folder() {
  {
    std::lock_guard lock(remembered().mutex);
    if (remembered().folder) return *remembered().folder;
  }
  return default_install_folder();
}

void remember_install_folder(std::optional<fs::path> folder) {
  std::lock_guard lock(remembered().mutex);
  remembered().folder = std::move(folder);
}

fs::path install_target_folder(const fs::path& chosen) {
  fs::path trimmed = chosen;
  if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path()) trimmed = trimmed.parent_path();
  const std::string last = trimmed.filename().string();
  if (app::lossy_text(last) == last && ascii_iequals(last, kGameFolderName)) return chosen;
  struct stat st {};
  if (::stat((chosen / "Morrow").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return chosen;
  return chosen / std::string(kGameFolderName);
}

InstallSpace check_install_space(const fs::path& folder) {
  InstallSpace out;
  const auto free = platform::free_disk_space(folder);
  if (free.ok) out.free_bytes = free.bytes;
  out.game_dir = app::path_text(folder);
  out.required_bytes = base_required_bytes();
  out.enough_space = !(out.free_bytes && *out.free_bytes < out.required_bytes);
  std::error_code ec;
  out.has_game = fs::is_regular_file(game_exe_in_root(folder), ec);
  return out;
}

std::optional<fs::path> official_game_folder(const fs::path& data_dir) {
  if (auto exe = read_install_config(data_dir)) {
    if (auto root = game_root_from_exe(fs::path(*exe).parent_path())) return *root;
  }
  if (auto stored = load_starter_folder_choice(data_dir / std::string(kStarterChoiceFile))) {
    if (auto folder = check_game_starter_folder(*stored)) return folder;
  }
  return std::nullopt;
}

}  // namespace qlm::install
