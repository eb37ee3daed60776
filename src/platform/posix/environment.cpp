/*
 * Reads the process environment as copies: an empty variable counts as unset, and the full list
 * holds the raw entries, or nothing when environ is null.
 */
#include "platform/environment.hpp"

#include <cstdlib>

extern char** environ;

namespace qlm::platform {

std::optional<std::string> env_var(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::vector<std::string> environment_entries() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace qlm::platform
