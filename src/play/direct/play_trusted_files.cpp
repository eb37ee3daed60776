/*
 * Builds the list of files that the pre-play check accepts and finds the overlay record that feeds
 * it. An absent runtime or overlay adds nothing, so the list can be empty. applied_overlay_of goes
 * from the binaries folder to the game root and looks the record up by that root.
 */
#include "play/direct/play_trusted_files.hpp"

#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/runtime_targets.hpp"
#include "overlay/update_state.hpp"

namespace qlm::play {

std::vector<files::RuntimeTarget> play_trusted_files(const std::optional<RuntimeRelease>& runtime,
                                                     const std::optional<overlay::Applied>& applied) {
  std::vector<files::RuntimeTarget> trusted;
  if (runtime) {
    // A target list replaces the release's files and is taken as it stands; the fallback
    // lower-cases each digest first.
    if (!runtime->targets.empty())
      trusted = runtime->targets;
    else
      for (const auto& f : runtime->files)
        trusted.push_back({f.path, overlay::lower_ascii_digest(f.sha256), f.size, false});
  }
  if (applied)
    for (const auto& f : applied->files)
      trusted.push_back({f.path, overlay::lower_ascii_digest(f.sha256), f.size, true});
  return trusted;
}

std::optional<overlay::Applied> applied_overlay_of(fw::App& app,
                                                   const std::filesystem::path& binaries_folder) {
  auto update = app.states().get<overlay::UpdateState>();
  if (!update || !update->controller) return std::nullopt;
  auto root = install_config::game_root_from_exe(binaries_folder);
  if (!root) return std::nullopt;
  // The record names the folder as the controller knew it: its real path.
  const auto real = install_config::canonical_path(*root);
  // If the real path can't be had, the lookup uses the root as derived from the folder.
  return overlay::read_applied_for_folder(update->controller->store(), real.value_or(*root));
}

}  // namespace qlm::play
