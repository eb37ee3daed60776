// The rule for what the desktop's handler is given, the same on every system.
#include "platform/system_opener.hpp"
#include "platform/url.hpp"

namespace qlm::platform {
namespace {

bool is_absolute_local_path(std::string_view target) {
#ifdef _WIN32
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return target.size() >= 3 && letter(target[0]) && target[1] == ':' &&
         (target[2] == '\\' || target[2] == '/');
#else
  return target.starts_with('/');
#endif
}

}  // namespace

std::optional<std::string> system_handler_argument(std::string_view target) {
  if (is_absolute_local_path(target)) {
    if (target.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(target);
  }
  auto url = parse_url(target);
  if (!url || url->host.empty()) return std::nullopt;
  return url->href();
}

}  // namespace qlm::platform
