#include "platform/process_facts.hpp"

#include <unistd.h>

#include <system_error>

namespace qlm::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

// A set-user or set-group program, not a user who is root anyway.
bool process_elevated() { return ::geteuid() != ::getuid() || ::getegid() != ::getgid(); }

std::optional<std::filesystem::path> current_executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace qlm::platform
