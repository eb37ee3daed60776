#pragma once
// What the play flow's direct start asks of the runtime update before a launch: the install of
// the channel's signed runtime for the selected server (a release with its files, none when the
// status names no version), and the runtime update lock held through the start.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "play/direct/direct_launch.hpp"
#include "updates/runtime_parts.hpp"

namespace qlm::updates {

// Blocking; waits for the runtime update lock while it installs.
[[nodiscard]] std::expected<std::optional<play::RuntimeRelease>, app::CodedError> runtime_release_for_play(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server);

// Fills the direct start's two runtime slots with this launcher's runtime update.
void fill_runtime_launch_parts(play::DirectLaunchParts& launch_parts, fw::App* app);

}  // namespace qlm::updates
