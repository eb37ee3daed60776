/*
 * Tests the primary name and then the listed names, in their order, for an RTX adapter, and
 * repeats the same walk for a plain NVIDIA one. Without a hit the primary name stands, then the
 * first listed one, then none.
 */
#include "launch/graphics/gpu_choice.hpp"

#include <algorithm>
#include <cctype>

namespace qlm::launch {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char gives for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_nvidia(std::string_view name) { return lower(name).find("nvidia") != std::string::npos; }

}  // namespace

bool is_nvidia_rtx(std::string_view name) {
  const auto l = lower(name);
  return l.find("nvidia") != std::string::npos && l.find("rtx") != std::string::npos;
}

std::optional<std::string> choose_gpu_name(const std::optional<std::string>& primary,
                                           const std::vector<std::string>& listed) {
  auto first_listed = [&](auto pred) -> std::optional<std::string> {
    auto it = std::find_if(listed.begin(), listed.end(), [&](const std::string& n) { return pred(n); });
    return it == listed.end() ? std::nullopt : std::optional<std::string>(*it);
  };
  // Both RTX tests come before either plain one: with a plain NVIDIA primary and an RTX adapter
  // listed second, the listed one is returned.
  if (primary && is_nvidia_rtx(*primary)) return primary;
  if (auto n = first_listed(is_nvidia_rtx)) return n;
  if (primary && is_nvidia(*primary)) return primary;
  if (auto n = first_listed(is_nvidia)) return n;
  if (primary) return primary;
  if (!listed.empty()) return listed.front();
  return std::nullopt;
}

}  // namespace qlm::launch
