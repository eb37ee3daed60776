#pragma once
// One update job: brings the game folder to the channel's last verified release. It checks that
// it may run, works out which files are missing or differ, checks free space, downloads them one
// by one into their ".qlmnew" siblings, writes "staged.json" and applies the release while it
// holds the change gate.
#include <cstdint>

#include "overlay/apply_types.hpp"
#include "overlay/release_records.hpp"
#include "overlay/update_controller.hpp"

namespace qlm::overlay {

// Download space needed beyond the files themselves.
inline constexpr std::uint64_t kUpdateSpareBytes = 268'435'456;  // 256 MiB
inline constexpr std::chrono::milliseconds kProgressNoticeSpacing{250};

// Who applies: the update job, which owns the job view's state from its start, or a direct apply
// (the schedule decision, Play) that starts from an idle view and owns it only once it applies.
enum class ApplyCaller : std::uint8_t { job, direct };

// The body of "overlay-update".
JobOutcome run_game_update(const ControllerHandle& controller);
// The apply step; also called directly when the staged files already match the release. A direct
// apply that cannot run (another job or apply holds the view or the gate) leaves the state alone.
JobOutcome apply_staged(const ControllerHandle& controller, const Release& release,
                        ApplyCaller caller = ApplyCaller::direct);

// Settles the staged entry of an apply once no journal waits: added when the folder's applied
// record is that apply (its sequence and time), forgotten otherwise. Only with the change gate
// held, so no apply runs meanwhile.
void settle_apply_history(UpdateController& controller);

// The download engine's progress sink for a job of `total` bytes; `fetched`: the bytes came over
// the network now (not found in place).
void track_download_progress(UpdateController& controller, std::uint64_t total, std::uint64_t received,
                             bool fetched);
// The apply's progress hook: counts placed and removed files; never asks to stop.
bool count_applied_file(UpdateController& controller, const ApplyEvent& event);

}  // namespace qlm::overlay
