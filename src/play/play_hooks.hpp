#pragma once
// The update controller's two answers the play flow and the game states need, reached through
// slots setup fills once the controller is built: the pre-play check of the overlay (its applied
// files held open for the launch) and the controller's view of the game. Empty slots: the overlay
// is off, nothing is held and there is no view.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_handle.hpp"
#include "framework/app.hpp"
#include "framework/json.hpp"
#include "framework/once_slot.hpp"

namespace qlm::play {

// The applied overlay files, open so nothing can change them before the game reads them.
using OverlayHold = std::vector<files::FileHandle>;

struct PlayHooks {
  // Blocking: none when the overlay is off or nothing is applied, the hold, or a code (for
  // example CORE_GAME_UPDATING once it started the update the game needs first).
  fw::OnceSlot<std::expected<std::optional<OverlayHold>, std::string>(fw::App&, const std::filesystem::path&)>
      before_play;
  // Blocking: the controller's view record of the game (`game_update_view`'s body), or none.
  fw::OnceSlot<std::optional<fw::Json>(fw::App&)> update_view;
};

PlayHooks& play_hooks();

}  // namespace qlm::play
