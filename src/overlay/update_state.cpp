/*
 * Builds the shared state behind the game-update commands and stores the player's update choices
 * in it. The overload that takes the application creates the folder, settings and host, then hands
 * them to the other one, which makes the controller and registers the queue item.
 */
#include "overlay/update_state.hpp"

#include <algorithm>

#include "overlay/gravewind_update_host.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_item.hpp"

namespace qlm::overlay {

std::shared_ptr<UpdateState> new_update_state(std::filesystem::path state_folder,
                                              std::shared_ptr<GameUpdateHost> host,
                                              std::shared_ptr<UpdateSettings> prefs,
                                              std::shared_ptr<downloads::DownloadManager> downloads) {
  auto state = std::make_shared<UpdateState>();
  state->prefs = std::move(prefs);
  state->downloads = std::move(downloads);
  state->controller = std::make_shared<UpdateController>(std::move(state_folder), std::move(host));
  // A null queue is accepted: the state is still built, just without a registered item.
  if (state->downloads)
    state->downloads->register_download_item(std::make_shared<UpdateDownloadItem>(state->controller));
  return state;
}

std::shared_ptr<UpdateState> new_update_state(fw::App& app,
                                              std::shared_ptr<downloads::DownloadManager> downloads) {
  auto folder = update_state_folder();
  auto prefs = std::make_shared<UpdateSettings>();
  // Tested before the folder is moved from below; an unresolved folder still yields a state, and
  // the host is told through this flag.
  const bool resolved = !folder.empty();
  auto host = new_gravewind_update_host(app, prefs, downloads, folder, resolved);
  return new_update_state(std::move(folder), std::move(host), std::move(prefs), std::move(downloads));
}

void store_update_prefs(UpdateSettings& prefs, bool auto_update, std::uint32_t speed_limit_mbps, bool dlss) {
  prefs.auto_update.exchange(auto_update);
  // A limit of 50 is stored as 50,000,000, and 5000 is capped to 1024 and stored as 1,024,000,000.
  prefs.speed_limit.exchange(std::uint64_t{std::min<std::uint32_t>(speed_limit_mbps, 1024)} * 1'000'000);
  prefs.dlss_override.exchange(dlss);
}

}  // namespace qlm::overlay
