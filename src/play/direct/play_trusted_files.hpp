#pragma once
// What the game-file check before play takes as official besides the base game's own list: the
// files of the runtime release the launch runs with and the files the applied overlay put into
// the game folder. Without them a folder the launcher itself updated would be refused.
#include <filesystem>
#include <optional>
#include <vector>

#include "framework/app.hpp"
#include "play/direct/runtime_release.hpp"
#include "overlay/applied_record.hpp"
#include "files/runtime_target.hpp"

namespace qlm::play {

// The runtime release's target list (its files as names in the executable's folder when the
// release carries no list), then the applied overlay's files by their path below the root.
std::vector<files::RuntimeTarget> play_trusted_files(const std::optional<RuntimeRelease>& runtime,
                                                     const std::optional<overlay::Applied>& applied);

// The update controller's applied record of the game folder that holds `binaries_folder`; none
// without a controller or a record of that folder.
std::optional<overlay::Applied> applied_overlay_of(fw::App& app,
                                                   const std::filesystem::path& binaries_folder);

}  // namespace qlm::play
