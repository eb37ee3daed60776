/*
 * Decides whether a relative path given as text may name a content pak, and joins it to the game
 * folder one part at a time, refusing links. The text is checked first, so the join works only on
 * a known prefix and one plain file name.
 */
#include "install/content_paks.hpp"

#include <string>

#include "platform/file_at.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

bool name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Absent entries pass: the pak and its folders may not exist yet.
bool no_link_at(const fs::path& path) {
  // Any error other than absence refuses the path, since the entry could not be shown to be no
  // link.
  const auto info = platform::entry_info(path);
  if (!info) return info.error() == std::errc::no_such_file_or_directory;
  return info->kind != platform::EntryKind::link;
}

}  // namespace

bool is_content_pak_path(std::string_view relative) {
  if (!relative.starts_with(kContentPakPrefix)) return false;
  // The prefix has 20 characters, so the name has 5 to 96: at least one character before ".pak".
  // The lower bound also keeps the suffix cut below from running past the start.
  if (relative.size() < 25 || relative.size() > 116) return false;
  const std::string_view name = relative.substr(kContentPakPrefix.size());
  for (char c : name)
    if (!name_byte(c)) return false;
  if (name.find("..") != std::string_view::npos) return false;
  std::string lower(name.substr(name.size() - 4));
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == ".pak";
}

[[nodiscard]] std::expected<fs::path, app::CodedError> check_content_pak_path(const fs::path& root,
                                                                              std::string_view relative) {
  const auto unsafe = std::unexpected(app::CodedError{"CORE_GAME_FILES_UNSAFE_PAK"});
  if (!is_content_pak_path(relative)) return unsafe;
  fs::path at = root;
  if (!no_link_at(at)) return unsafe;
  std::string_view rest = relative;
  // "Morrow/Content/Paks/a.pak" is looked at four times: after Morrow, Content, Paks and a.pak.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    at /= platform::utf8_path(rest.substr(0, slash));
    if (!no_link_at(at)) return unsafe;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (!no_link_at(staged_file_name(at))) return unsafe;
  return at;
}

fs::path staged_file_name(const fs::path& path) {
  fs::path out = path;
  out += platform::utf8_path(kStagedPakSuffix);
  return out;
}

}  // namespace qlm::install
