#include "install_config/game_folder.hpp"

#include <vector>

#include "install_config/install_config.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_trust.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install_config {
namespace {

namespace fs = std::filesystem;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string> normal_components(const fs::path& path) {
  std::vector<std::string> out;
  for (const auto& part : path.relative_path())
    if (!part.empty() && part != ".") out.push_back(platform::path_utf8(part));
  return out;
}

}  // namespace

bool components_real(const fs::path& path) {
  if (!path.is_absolute()) return false;
  fs::path at = path.root_path();
  for (const auto& part : path.relative_path()) {
    if (part.empty()) continue;
    if (part == "." || part == "..") return false;
    at /= part;
    const auto info = platform::entry_info(at);
    if (!info || info->kind == platform::EntryKind::link) return false;
  }
  return true;
}

bool is_plain_local_path(const fs::path& path) {
  const std::string text = platform::path_utf8(path);
  if (!path.is_absolute()) return false;
  // Two leading separators name a network share, or on Windows a device or verbatim path.
  const auto separator = [](char c) {
    return c == '/' || c == static_cast<char>(fs::path::preferred_separator);
  };
  if (text.size() > 1 && separator(text[0]) && separator(text[1])) return false;
  if (text.find('\0') != std::string::npos) return false;
  if (text.size() > 1024) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code ec;
  auto resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

std::optional<fs::path> join_real_path(const fs::path& base,
                                       std::initializer_list<std::string_view> components,
                                       bool last_is_file) {
  fs::path at = base;
  std::size_t index = 0;
  for (auto component : components) {
    at /= platform::utf8_path(component);
    const auto info = platform::entry_info(at);
    if (!info || info->kind == platform::EntryKind::link) return std::nullopt;
    const bool last = ++index == components.size();
    const bool want_file = last && last_is_file;
    const bool folder = info->kind == platform::EntryKind::folder;
    if (want_file ? folder : !folder) return std::nullopt;
  }
  return at;
}

bool has_content_paks(const fs::path& root) {
  const auto paks = join_real_path(root, {"Morrow", "Content", "Paks"}, false);
  if (!paks) return false;
  std::error_code ec;
  fs::directory_iterator it(*paks, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const std::string name = ascii_lower(platform::path_utf8(it->path().filename()));
    if (name.size() <= 3 || !name.ends_with(".pak") || name.starts_with("zzz_")) continue;
    const auto info = platform::entry_info(it->path());
    if (!info) continue;
    if (info->kind != platform::EntryKind::folder && info->kind != platform::EntryKind::link) return true;
  }
  return false;
}

std::optional<std::string> game_file_status(const fs::path& path) {
  const auto info = platform::entry_info(path);
  if (info) return std::nullopt;
  if (info.error() == std::errc::no_such_file_or_directory || info.error() == std::errc::not_a_directory)
    return std::string("CORE_GAME_FILE_MISSING");
  return std::string("CORE_GAME_FILE_BLOCKED");
}

std::optional<std::string> game_client_problem(const fs::path& root) {
  if (!is_plain_local_path(root) || !has_content_paks(root)) return std::nullopt;
  return game_file_status(game_exe_in_root(root));
}

bool is_starter_file(const fs::path& root) {
  std::vector<std::string> names;
  for (auto name : {kStarterProgram, kStarterFile}) {
    if (platform::entry_info(root / platform::utf8_path(name))) names.emplace_back(name);
  }
  return platform::folder_is_trusted(root, names) == platform::TrustState::trusted;
}

FolderCheck check_game_folder_candidate(const fs::path& path) {
  if (!is_plain_local_path(path)) return {};
  const auto canonical = canonical_path(path);
  if (!canonical || !is_plain_local_path(*canonical)) return {};
  if (!join_real_path(*canonical, {"Morrow", "Binaries", "Win64", kGameExeName}, true)) return {};
  if (!has_content_paks(*canonical)) return {};
  return {is_starter_file(*canonical) ? FolderCheckKind::trusted : FolderCheckKind::untrusted, *canonical};
}

std::optional<fs::path> check_game_starter_folder(const fs::path& path) {
  const auto checked = check_game_folder_candidate(path);
  if (checked.kind != FolderCheckKind::not_game_folder) return checked.folder;
  if (game_client_problem(path) != std::optional<std::string>("CORE_GAME_FILE_MISSING")) return std::nullopt;
  const auto canonical = canonical_path(path);
  if (!canonical || normal_components(*canonical) != normal_components(path) ||
      !is_plain_local_path(*canonical))
    return std::nullopt;
  return canonical;
}

std::optional<fs::path> game_root_from_path(const fs::path& path) {
  const auto parts = normal_components(path);
  const std::vector<std::string> tail{"morrow", "binaries", "win64"};
  for (std::size_t n = 3; n >= 1; --n) {
    if (parts.size() <= n) continue;
    bool match = true;
    for (std::size_t i = 0; i < n; ++i)
      if (ascii_lower(parts[parts.size() - n + i]) != tail[i]) match = false;
    if (!match) continue;
    fs::path root = path.root_path();
    for (std::size_t i = 0; i + n < parts.size(); ++i) root /= platform::utf8_path(parts[i]);
    return root;
  }
  return std::nullopt;
}

}  // namespace qlm::install_config
