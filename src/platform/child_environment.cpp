#include "platform/child_environment.hpp"

#include <algorithm>
#include <array>

#include "platform/environment.hpp"

namespace qlm::platform {
namespace {

constexpr std::array<std::string_view, 4> kLauncherPrefixes{"QLM_", "ASHVEIL_", "WEBVIEW2_", "WEBKIT_"};

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_upper(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(),
                                                    [](char p, char c) { return p == ascii_upper(c); });
}

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> launcher_environment() { return environment_entries(); }

bool is_launcher_variable(std::string_view name) {
  return std::any_of(kLauncherPrefixes.begin(), kLauncherPrefixes.end(),
                     [&](std::string_view prefix) { return starts_with_upper(name, prefix); });
}

std::vector<std::string> child_environment(const std::vector<std::string>& block) {
  std::vector<std::string> out;
  for (const auto& entry : block) {
    const auto eq = entry.find('=');
    if (eq == 0 || eq == std::string::npos || entry.find('\0') != std::string::npos) continue;
    if (is_launcher_variable(std::string_view(entry).substr(0, eq))) continue;
    out.push_back(entry);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return name_of(a) < name_of(b); });
  return out;
}

}  // namespace qlm::platform
