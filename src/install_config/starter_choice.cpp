#include "install_config/starter_choice.hpp"

#include "app/json_file_store.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "install_config/install_config.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_path.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"
#include "platform/volume_kind.hpp"

namespace qlm::install_config {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kStateFileLimit = 65'536;

bool starts_with_root(const fs::path& folder, const fs::path& root) {
  auto f = folder.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;
    if (f == folder.end() || *f != *r) return false;
  }
  return true;
}

bool on_local_volume(const fs::path& folder) {
  auto opened = platform::open_folder(folder);
  return opened && platform::volume_kind(opened->get()) == platform::VolumeKind::local;
}

}  // namespace

std::optional<fs::path> load_starter_folder_choice(const fs::path& choice_file) {
  std::error_code ec;
  if (!fs::is_regular_file(choice_file, ec) || fs::file_size(choice_file, ec) > kStarterChoiceLimit || ec)
    return std::nullopt;
  auto canonical = fs::canonical(choice_file, ec);
  if (ec) return std::nullopt;
  // The store reads the file the link leads to, as any reader of the choice does.
  auto record = app::read_json_file<StarterChoice>(app::JsonFileStore(canonical.parent_path()),
                                                   platform::path_utf8(canonical.filename()));
  if (!record || !*record || (*record)->version != 1) return std::nullopt;
  const fs::path folder = platform::normal_folder_path(platform::utf8_path((*record)->folder));
  if (!is_plain_local_path(folder)) return std::nullopt;
  return folder;
}

bool write_starter_choice(const fs::path& choice_file, const fs::path& folder) {
  const auto checked = check_game_folder_candidate(folder);
  if (checked.kind != FolderCheckKind::trusted) return false;
  const StarterChoice choice{1, app::path_text(checked.folder)};
  return app::write_json_file(app::JsonFileStore(choice_file.parent_path()),
                              platform::path_utf8(choice_file.filename()), choice, app::Layout::indented)
      .has_value();
}

bool save_starter_folder_choice(const fs::path& data_dir, const fs::path& folder) {
  if (write_starter_choice(data_dir / platform::utf8_path(kStarterChoiceFile), folder)) return true;
  app::append_launcher_log("gravewind starter: the folder choice could not be stored");
  return false;
}

bool replace_starter_folder_choice(const fs::path& choice_file, const fs::path& exe) {
  if (auto root = game_root_from_path(exe.parent_path()); root && write_starter_choice(choice_file, *root))
    return true;
  std::error_code ec;
  if (!fs::remove(choice_file, ec) && ec && ec != std::errc::no_such_file_or_directory)
    app::append_launcher_log("gravewind starter: the previous folder choice could not be cleared");
  return false;
}

FolderCheck stored_starter_folder(const fs::path& data_dir) {
  const auto folder = load_starter_folder_choice(data_dir / platform::utf8_path(kStarterChoiceFile));
  if (!folder) return {};
  return check_game_folder_candidate(*folder);
}

std::vector<fs::path> inspect_starter_folder(const std::optional<fs::path>& exe) {
  if (!exe || !is_plain_local_path(*exe) || !exe->has_parent_path() || exe->parent_path() == *exe) return {};
  std::vector<fs::path> out{exe->parent_path()};
  if (auto root = game_root_from_path(exe->parent_path())) out.push_back(*root);
  return out;
}

std::vector<fs::path> candidate_game_folders(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  for (const auto& root : roots) {
    out.push_back(root / "Gravewind");
    out.push_back(root / "Games" / "Gravewind");
  }
  return out;
}

FolderPick pick_game_folder(const FolderCheck& stored, const std::vector<fs::path>& configured,
                            const std::vector<fs::path>& earlier_launcher,
                            const std::vector<fs::path>& drive_scan) {
  if (stored.kind == FolderCheckKind::trusted) return {FolderPick::Kind::known, stored.folder, true};
  if (stored.kind == FolderCheckKind::untrusted) return {FolderPick::Kind::needs_fix, stored.folder, true};
  auto walk = [](const std::vector<fs::path>& list,
                 FolderPick::Kind trusted_kind) -> std::optional<FolderPick> {
    std::optional<fs::path> untrusted;
    for (const auto& candidate : list) {
      const auto checked = check_game_folder_candidate(candidate);
      if (checked.kind == FolderCheckKind::trusted) return FolderPick{trusted_kind, checked.folder, false};
      if (checked.kind == FolderCheckKind::untrusted && !untrusted) untrusted = checked.folder;
    }
    if (untrusted) return FolderPick{FolderPick::Kind::needs_fix, *untrusted, false};
    return std::nullopt;
  };
  if (auto pick = walk(configured, FolderPick::Kind::known)) return *pick;
  std::vector<fs::path> found = earlier_launcher;
  found.insert(found.end(), drive_scan.begin(), drive_scan.end());
  if (auto pick = walk(found, FolderPick::Kind::discovered)) return *pick;
  return {};
}

std::optional<fs::path> probe_game_folder(const fs::path& state_folder,
                                          const std::vector<fs::path>& fixed_roots,
                                          std::string_view file_name, const ExePathReader& reader) {
  const fs::path file = state_folder / platform::utf8_path(file_name);
  if (!components_real(file)) return std::nullopt;
  const auto read = platform::read_plain_file(file, kStateFileLimit);
  if (!read) return std::nullopt;
  const std::string& bytes = *read;

  const auto text = reader(bytes);
  if (!text || text->empty()) return std::nullopt;
  const fs::path exe = platform::utf8_path(*text);
  if (!is_plain_local_path(exe) || !ascii_iequals(platform::path_utf8(exe.filename()), kGameExeName))
    return std::nullopt;
  const auto root = game_root_from_exe(exe.parent_path());
  if (!root || root->filename().empty() || *root == root->root_path()) return std::nullopt;
  if (!components_real(exe)) return std::nullopt;
  const auto exe_info = platform::entry_info(exe);
  if (!exe_info || exe_info->kind == platform::EntryKind::folder ||
      exe_info->kind == platform::EntryKind::link)
    return std::nullopt;
  const auto canonical = canonical_path(*root);
  if (!canonical || !is_plain_local_path(*canonical) || !on_local_volume(*canonical)) return std::nullopt;
  for (const auto& r : fixed_roots)
    if (starts_with_root(*canonical, r)) return canonical;
  return std::nullopt;
}

}  // namespace qlm::install_config
