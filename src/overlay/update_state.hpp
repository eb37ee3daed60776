#pragma once
// The managed state `UpdateState` (command parameter `update`): the update controller, the
// player's update choices and the download queue the game-update item is registered with.
#include <filesystem>
#include <memory>

#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "overlay/update_controller.hpp"
#include "overlay/update_host.hpp"

namespace qlm::overlay {

struct UpdateState {
  ControllerHandle controller;
  std::shared_ptr<UpdateSettings> prefs;
  std::shared_ptr<downloads::DownloadManager> downloads;
};

// Setup's constructor: the state folder, the settings, the host over the application, the
// controller, and the update item registered with the queue.
std::shared_ptr<UpdateState> new_update_state(fw::App& app,
                                              std::shared_ptr<downloads::DownloadManager> downloads);

// The same over a host of the caller's (tests).
std::shared_ptr<UpdateState> new_update_state(std::filesystem::path state_folder,
                                              std::shared_ptr<GameUpdateHost> host,
                                              std::shared_ptr<UpdateSettings> prefs,
                                              std::shared_ptr<downloads::DownloadManager> downloads);

// `game_update_prefs`: the automatic-update choice, min(mbps, 1024) x 1,000,000 bytes per second
// (0 stays 0) and the DLSS override.
void store_update_prefs(UpdateSettings& prefs, bool auto_update, std::uint32_t speed_limit_mbps, bool dlss);

}  // namespace qlm::overlay
