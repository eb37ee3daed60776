#include "platform/folder_path.hpp"

#include <string>
#include <string_view>

namespace qlm::platform {

std::filesystem::path normal_folder_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty()) return path;
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == '/') ++lead;
  std::string out = text.substr(0, lead);
  const std::string_view rest = std::string_view(text).substr(lead);
  bool first = true;
  for (std::size_t start = 0; start <= rest.size();) {
    const auto slash = rest.find('/', start);
    const auto end = slash == std::string_view::npos ? rest.size() : slash;
    const auto part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!first) out.push_back('/');
      out.append(part);
      first = false;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (out.empty()) out = ".";
  return std::filesystem::path(std::move(out));
}

}  // namespace qlm::platform
