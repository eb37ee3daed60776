/*
 * Decides whether a window may call a command, and words the two refusals: one for a call without
 * a grant, one for a command that nothing answers.
 */
#include "framework/acl.hpp"

namespace qlm::fw {

std::string not_allowed_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

std::string not_found_text(std::string_view key) { return "Command " + std::string(key) + " not found"; }

[[nodiscard]] std::expected<std::optional<int>, std::string> check_command(const AclTables& acl,
                                                                           std::string_view key,
                                                                           std::string_view window,
                                                                           bool local_page) {
  auto it = acl.allowed.find(std::string(key));
  // All three causes give the same text, so the page can't tell which one applied.
  if (!local_page || it == acl.allowed.end() || it->second.window != window) {
    return std::unexpected(not_allowed_text(key));
  }
  return it->second.scope;
}

}  // namespace qlm::fw
