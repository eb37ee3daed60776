#pragma once
// The per-window command grants checked before any command runs.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qlm::fw {

struct Grant {
  std::string window;  // the exact window label the grant applies to
  std::optional<int> scope;
};

struct AclTables {
  // Command key (a command name, or "plugin:" + plug-in + "|" + command) to its grant.
  std::unordered_map<std::string, Grant> allowed;
  // Scope id to its allowed URL patterns (`*` is any run of characters).
  std::map<int, std::vector<std::string>> url_scopes;
};

// The grant's scope id (or none) when `window` may call `key` from a page the application serves
// itself; otherwise the refusal text.
[[nodiscard]] std::expected<std::optional<int>, std::string> check_command(const AclTables& acl,
                                                                           std::string_view key,
                                                                           std::string_view window,
                                                                           bool local_page);

std::string not_allowed_text(std::string_view key);
std::string not_found_text(std::string_view key);

}  // namespace qlm::fw
