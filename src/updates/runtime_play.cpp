#include "updates/runtime_play.hpp"

#include "updates/runtime_install.hpp"
#include "updates/runtime_lock.hpp"

namespace qlm::updates {

[[nodiscard]] std::expected<std::optional<play::RuntimeRelease>, app::CodedError> runtime_release_for_play(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server) {
  auto status = run_runtime_update(parts, channel, server);
  if (!status) return std::unexpected(status.error());
  if (!status->version) return std::nullopt;
  play::RuntimeRelease release;
  release.version = *status->version;
  release.channel = std::string(channel);
  for (const auto& f : status->files) release.files.push_back({f.path, f.sha256, f.size});
  // The game-file check trusts the files where the update placed them (content paks below the root).
  release.targets = status->files;
  return release;
}

void fill_runtime_launch_parts(play::DirectLaunchParts& launch_parts, fw::App* app) {
  auto parts = std::make_shared<RuntimeParts>(default_runtime_parts(app));
  launch_parts.run_runtime_update = [parts](std::string_view channel, const servers::ResolvedServer& server) {
    return runtime_release_for_play(*parts, channel, server);
  };
  launch_parts.wait_runtime_lock = [] { return hold_runtime_update_lock(); };
}

}  // namespace qlm::updates
