/*
 * Gathers the folder candidates from the launcher's data directory and hands them to the shared
 * picking rule, with the rule's last two lists left empty.
 */
#include "launch/game_folder/quiet_game_folder.hpp"

#include "app/app_data_dir.hpp"
#include "install_config/install_config.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {

KnownFolderCandidates known_folder_candidates() {
  KnownFolderCandidates c;
  // Without a data directory the result stays at its defaults, so the pick then runs on nothing
  // known.
  if (auto dir = app::app_data_dir()) {
    c.data_dir = *dir;
    c.stored = install_config::stored_starter_folder(*dir);
    if (auto exe = install_config::read_install_config(*dir))
      c.configured = install_config::inspect_starter_folder(platform::utf8_path(*exe));
  }
  return c;
}

std::optional<std::filesystem::path> resolve_game_folder() {
  const auto c = known_folder_candidates();
  const auto pick = install_config::pick_game_folder(c.stored, c.configured, {}, {});
  if (pick.kind == install_config::FolderPick::Kind::known ||
      pick.kind == install_config::FolderPick::Kind::needs_fix)
    return pick.folder;
  return std::nullopt;
}

}  // namespace qlm::launch
