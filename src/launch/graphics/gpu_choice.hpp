#pragma once
// Which adapter name the graphics view shows: an NVIDIA RTX adapter wins over any other, wherever it
// stands in the system's lists.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::launch {

bool is_nvidia_rtx(std::string_view name);
std::optional<std::string> choose_gpu_name(const std::optional<std::string>& primary,
                                           const std::vector<std::string>& listed);

}  // namespace qlm::launch
