#include "platform/folder_path.hpp"

#include <algorithm>
#include <string_view>

namespace qlm::platform {
namespace {

using Text = std::filesystem::path::string_type;
using Char = std::filesystem::path::value_type;

bool separator(Char c) { return c == Char('/') || c == std::filesystem::path::preferred_separator; }

// The root the path keeps as it stands: the leading separators here (so a "//" root stays one),
// the drive or share with its separator on the other platform.
std::size_t root_length(const std::filesystem::path& path) {
  const Text& text = path.native();
  std::size_t lead = 0;
  while (lead < text.size() && separator(text[lead])) ++lead;
#ifdef _WIN32
  lead = std::max(lead, path.root_path().native().size());
#endif
  return lead;
}

}  // namespace

std::filesystem::path normal_folder_path(const std::filesystem::path& path) {
  const Text& text = path.native();
  if (text.empty()) return path;
  const std::size_t lead = root_length(path);
  Text out = text.substr(0, lead);
  const std::basic_string_view<Char> rest = std::basic_string_view<Char>(text).substr(lead);
  bool first = true;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !separator(rest[end])) ++end;
    const auto part = rest.substr(start, end - start);
    const bool dot = part.size() == 1 && part[0] == Char('.');
    if (!part.empty() && !dot) {
      if (!first) out.push_back(std::filesystem::path::preferred_separator);
      out.append(part);
      first = false;
    }
    if (end == rest.size()) break;
    start = end + 1;
  }
  if (out.empty()) out.push_back(Char('.'));
  return std::filesystem::path(std::move(out));
}

NormalFolder::NormalFolder(const std::filesystem::path& path) : path_(normal_folder_path(path)) {}

NormalFolder NormalFolder::child(const std::filesystem::path& name) const {
  // A name that is not one plain component takes the full pass, as does a child of ".".
  const bool plain = !name.empty() && !name.has_root_path() && !name.has_parent_path() && name != "." &&
                     name != ".." && path_ != ".";
  if (!plain) return NormalFolder(path_ / name);
  return NormalFolder(path_ / name, AlreadyNormal{});
}

NormalFolder NormalFolder::parent() const {
  if (!path_.has_relative_path()) return *this;
  return NormalFolder(path_.parent_path(), AlreadyNormal{});
}

}  // namespace qlm::platform
