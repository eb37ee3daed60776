#pragma once
// The update controller's view of the game "gravewind" inside the launcher: the official install's
// folder, the play flow's run state, the module session and pinned bases for the channel and the
// feed, the built-in key table, the player's choices, the change gate, the interface's event and
// the download queue.
#include <filesystem>
#include <memory>

#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "overlay/update_host.hpp"

namespace qlm::overlay {

// `state_resolved` false (no application-data folder): the host knows no game folder.
std::shared_ptr<GameUpdateHost> new_gravewind_update_host(
    fw::App& app, std::shared_ptr<UpdateSettings> prefs,
    std::shared_ptr<downloads::DownloadManager> downloads, std::filesystem::path state_folder,
    bool state_resolved);

// The folder trust check of the folder with the starter files present in it ("qlm-start.exe",
// "qlm-start.json").
bool game_folder_passes_trust(const std::filesystem::path& folder);

}  // namespace qlm::overlay
