/*
 * Narrows the system's process list to possible other instances; an empty name gives an empty
 * list, a failed listing gives none.
 */
#include "platform/instance_process.hpp"

namespace qlm::platform {

std::optional<std::vector<ProcessId>> find_processes_by_file_name(const std::string& file_name) {
  if (file_name.empty()) return std::vector<ProcessId>{};
  auto listed = list_processes_named(file_name);
  if (!listed) return std::nullopt;
  std::vector<ProcessId> found;
  for (const auto& p : *listed)
    if (may_be_instance(p)) found.push_back(p.pid);
  return found;
}

}  // namespace qlm::platform
