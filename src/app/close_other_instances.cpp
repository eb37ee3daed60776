#include "app/launcher_processes.hpp"

#include "app/path_text.hpp"
#include "platform/process_facts.hpp"

namespace qlm::app {
namespace {

constexpr std::string_view kLocked = "CORE_APP_UPDATE_INSTANCE_LOCKED";

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool eq = std::filesystem::equivalent(a, b, ec);
  return !ec && eq;
}

}  // namespace

[[nodiscard]] std::expected<std::uint32_t, CodedError> close_other_instances(
    const std::filesystem::path& executable, platform::ProcessId self, std::chrono::milliseconds wait) {
  const auto locked = std::unexpected(CodedError{kLocked});
  const std::string file_name = path_text(executable.filename());
  if (file_name.empty()) return locked;
  auto pids = platform::find_processes_by_file_name(file_name);
  if (!pids) return locked;
  std::vector<platform::InstanceProcess> kept;
  for (platform::ProcessId pid : *pids) {
    if (pid == self) continue;
    using platform::InstanceProcess;
    auto [outcome, process] = InstanceProcess::open(pid);
    if (outcome == InstanceProcess::Open::gone) continue;
    if (outcome == InstanceProcess::Open::refused) return locked;
    auto image = process->image_path();
    if (image && same_path(*image, executable)) kept.push_back(std::move(*process));
  }
  for (const auto& p : kept) p.close_windows();
  for (const auto& p : kept)
    if (!p.wait_for_exit(wait)) return locked;
  return static_cast<std::uint32_t>(kept.size());
}

[[nodiscard]] std::expected<std::uint32_t, CodedError> close_other_launcher_instances() {
  auto exe = platform::current_executable_path();
  if (!exe) return std::unexpected(CodedError{kLocked});
  return close_other_instances(*exe, static_cast<platform::ProcessId>(platform::current_process_id()),
                               std::chrono::seconds(10));
}

}  // namespace qlm::app
