#include "platform/system_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qlm::platform {

[[nodiscard]] std::expected<pid_t, std::string> start_system_handler(std::string_view url) {
  auto argument = system_handler_argument(url);
  if (!argument) return std::unexpected("not an address or a local path");
  std::string arg = std::move(*argument);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
    return std::unexpected("cannot start xdg-open");
  }
  return pid;
}

[[nodiscard]] std::expected<void, std::string> wait_system_handler(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected("xdg-open failed");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected("xdg-open failed");
  return {};
}

[[nodiscard]] std::expected<void, std::string> open_with_system_handler(std::string_view url) {
  auto pid = start_system_handler(url);
  if (!pid) return std::unexpected(pid.error());
  return wait_system_handler(*pid);
}

}  // namespace qlm::platform
