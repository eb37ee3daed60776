#include "launch/process/game_environment.hpp"

#include <algorithm>
#include <array>

namespace qlm::launch {
namespace {

constexpr std::array<std::string_view, 9> kLauncherOwned{
    "ASHVEIL_BACKEND_URL",       "ASHVEIL_RUNTIME_PROFILE",    "ASHVEIL_EOS_PRODUCT_ID",
    "ASHVEIL_EOS_SANDBOX_ID",    "ASHVEIL_EOS_DEPLOYMENT_ID",  "ASHVEIL_EOS_CLIENT_ID",
    "ASHVEIL_EOS_CLIENT_SECRET", "ASHVEIL_ALLOW_DAMAGE_DEBUG", "ASHVEIL_DEBUG_DAMAGE_MULTIPLIER"};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

EnvironmentEntry entry(std::string_view name, std::string_view value) {
  return {ascii_lower(name), std::string(name) + "=" + std::string(value)};
}

}  // namespace

std::optional<EnvironmentEntry> filter_game_environment(std::string_view name, std::string_view value) {
  const std::string lower = ascii_lower(name);
  for (std::string_view owned : kLauncherOwned)
    if (lower == ascii_lower(owned)) return std::nullopt;
  return entry(name, value);
}

std::vector<EnvironmentEntry> collect_game_environment(const std::vector<std::string>& block) {
  std::vector<EnvironmentEntry> kept;
  for (const auto& item : block) {
    const auto eq = item.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (auto e = filter_game_environment(std::string_view(item).substr(0, eq),
                                         std::string_view(item).substr(eq + 1)))
      kept.push_back(std::move(*e));
  }
  return kept;
}

bool is_voice_id_value(std::string_view value) {
  if (value.empty() || value.size() > 255) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.' || c == '/' || c == '=' || c == '_' || c == '~';
  });
}

std::vector<std::string> game_environment_block(const std::vector<std::string>& launcher_block,
                                                const GameStartEnvironment& env) {
  auto entries = collect_game_environment(launcher_block);
  entries.push_back(entry("ASHVEIL_RUNTIME_PROFILE", env.runtime_profile));
  if (env.backend_base) entries.push_back(entry("ASHVEIL_BACKEND_URL", *env.backend_base));
  if (const auto& v = env.eos_voice) {
    const bool all_pass = is_voice_id_value(v->product_id) && is_voice_id_value(v->sandbox_id) &&
                          is_voice_id_value(v->deployment_id) && is_voice_id_value(v->client_id) &&
                          is_voice_id_value(v->client_secret.reveal());
    if (all_pass) {
      entries.push_back(entry("ASHVEIL_EOS_PRODUCT_ID", v->product_id));
      entries.push_back(entry("ASHVEIL_EOS_SANDBOX_ID", v->sandbox_id));
      entries.push_back(entry("ASHVEIL_EOS_DEPLOYMENT_ID", v->deployment_id));
      entries.push_back(entry("ASHVEIL_EOS_CLIENT_ID", v->client_id));
      entries.push_back(entry("ASHVEIL_EOS_CLIENT_SECRET", v->client_secret.reveal()));
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EnvironmentEntry& a, const EnvironmentEntry& b) { return a.name < b.name; });
  std::vector<std::string> block;
  block.reserve(entries.size());
  for (auto& e : entries) block.push_back(std::move(e.entry));
  return block;
}

}  // namespace qlm::launch
