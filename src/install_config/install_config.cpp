#include "install_config/install_config.hpp"

#include <vector>

#include "app/app_data_dir.hpp"
#include "app/json_file_store.hpp"
#include "app/json_record_file.hpp"
#include "app/path_text.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/starter_choice.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install_config {
namespace {

constexpr std::string_view kConfigFailed = "CORE_INSTALL_CONFIG_FAILED";

bool existing_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::filesystem::path game_exe_in_root(const std::filesystem::path& root) {
  return root / "Morrow" / "Binaries" / "Win64" / platform::utf8_path(kGameExeName);
}

std::optional<std::string> read_install_config(const std::filesystem::path& data_dir) {
  auto config = app::read_json_file<InstallConfig>(app::JsonFileStore(data_dir), kInstallConfigFile);
  if (!config || !*config) return std::nullopt;
  return (*config)->game_exe_path;
}

std::optional<std::filesystem::path> official_game_exe_in(const std::filesystem::path& data_dir) {
  std::optional<std::filesystem::path> from_config;
  if (auto text = read_install_config(data_dir)) from_config = platform::utf8_path(*text);
  const auto stored = load_starter_folder_choice(data_dir / platform::utf8_path(kStarterChoiceFile));
  if (!stored) return from_config;
  const auto checked = check_game_folder_candidate(*stored);
  if (checked.kind != FolderCheckKind::trusted) return from_config;
  auto exe = game_exe_in_root(checked.folder);
  if (existing_file(exe)) return exe;
  return from_config;
}

std::optional<std::filesystem::path> official_game_exe() {
  auto folder = app::app_data_dir();
  if (!folder) return std::nullopt;
  return official_game_exe_in(*folder);
}

[[nodiscard]] std::expected<void, app::CodedError> write_install_config_in(
    const std::filesystem::path& data_dir, const std::filesystem::path& exe) {
  const InstallConfig config{app::path_text(exe)};
  auto written =
      app::write_json_file(app::JsonFileStore(data_dir), kInstallConfigFile, config, app::Layout::indented);
  if (!written) {
    return std::unexpected(app::core_error_with_detail(kConfigFailed, {}, written.error().message));
  }
  (void)replace_starter_folder_choice(data_dir / platform::utf8_path(kStarterChoiceFile), exe);
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> write_install_config(const std::filesystem::path& exe) {
  auto folder = app::app_data_dir();
  if (!folder) return std::unexpected(folder.error());
  return write_install_config_in(*folder, exe);
}

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> game_root_from_exe(
    const std::filesystem::path& binaries_folder) {
  std::vector<std::filesystem::path> names;
  for (const auto& part : binaries_folder.relative_path()) {
    if (!part.empty()) names.push_back(part);
  }
  const std::size_t n = names.size();
  const auto name = [&](std::size_t i) { return platform::path_utf8(names[i]); };
  if (n < 3 || !ascii_iequals(name(n - 3), "morrow") || !ascii_iequals(name(n - 2), "binaries") ||
      !ascii_iequals(name(n - 1), "win64")) {
    return std::unexpected(app::CodedError{"CORE_GAME_FILES_LAYOUT"});
  }
  // Drop the three names (and a trailing separator, which iterates as an empty name).
  std::filesystem::path root = binaries_folder;
  if (!root.has_filename()) root = root.parent_path();
  return root.parent_path().parent_path().parent_path();
}

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> validate_game_folder(
    const std::filesystem::path& folder) {
  auto fail = [](std::string_view code, app::Details details = {}) {
    return std::unexpected(app::CodedError{code, details});
  };
  const app::Details exe_detail{{"exe", std::string(kGameExeName)}};
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(folder, ec);
  if (ec) return fail("CORE_INSTALL_FOLDER_MISSING");
  if (!std::filesystem::is_directory(canonical, ec)) return fail("CORE_INSTALL_SELECT_FOLDER_NOT_FILE");
  std::optional<std::filesystem::path> found;
  for (const auto& candidate :
       {canonical / platform::utf8_path(kGameExeName),
        canonical / "Binaries" / "Win64" / platform::utf8_path(kGameExeName),
        canonical / "Morrow" / "Binaries" / "Win64" / platform::utf8_path(kGameExeName)}) {
    if (existing_file(candidate)) {
      found = candidate;
      break;
    }
  }
  if (!found) return fail("CORE_INSTALL_EXE_NOT_FOUND", exe_detail);
  const auto exe = std::filesystem::canonical(*found, ec);
  if (ec) return fail("CORE_INSTALL_FILE_MISSING");
  const std::string name = app::path_text(exe.filename());
  if (name.empty() || platform::utf8_path(name) != exe.filename())
    return fail("CORE_INSTALL_INVALID_FILE_NAME");
  // A link that led to another file is refused by its final name.
  if (!ascii_iequals(name, kGameExeName)) return fail("CORE_INSTALL_SELECT_EXE", exe_detail);
  return exe;
}

}  // namespace qlm::install_config
