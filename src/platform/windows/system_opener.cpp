#include "platform/system_opener.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// The shell's "open" verb on the address, with no window of our own and no error dialog: the
// caller reports a failure. The address is handed over as one value, never through a command
// line.
[[nodiscard]] std::expected<void, std::string> shell_open(std::string_view url) {
  const auto argument = system_handler_argument(url);
  if (!argument) return std::unexpected("not an address or a local path");
  const std::wstring target = windows::to_wide(*argument);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    return std::unexpected("the shell cannot open the address: " + windows::error_text(GetLastError()));
  }
  return {};
}

}  // namespace

// The shell hands the address over before it returns, so nothing is left to wait for.
[[nodiscard]] std::expected<pid_t, std::string> start_system_handler(std::string_view url) {
  if (auto opened = shell_open(url); !opened) return std::unexpected(opened.error());
  return pid_t{0};
}

[[nodiscard]] std::expected<void, std::string> wait_system_handler(pid_t) { return {}; }

[[nodiscard]] std::expected<void, std::string> open_with_system_handler(std::string_view url) {
  return shell_open(url);
}

}  // namespace qlm::platform
