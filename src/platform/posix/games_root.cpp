/*
 * Takes the home folder from HOME, or from the password database when HOME is unset or empty.
 */
#include "platform/games_root.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qlm::platform {

std::filesystem::path default_games_root() {
  std::filesystem::path home;
  if (const char* env = ::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  // A relative HOME such as "games" also becomes "/", without asking the password database.
  if (home.empty() || !home.is_absolute()) home = "/";
  return home;
}

}  // namespace qlm::platform
