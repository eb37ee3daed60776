#pragma once
// The controller's side of Play and of the player's verification: before_play refreshes the
// channel, finishes or undoes an interrupted apply, holds Play while a required update is missing
// or running, applies staged files, checks every applied file against its digest (holding the
// checked files open for the caller) and enforces the DLSS choice. Also journal recovery, the
// follow-up after a base install and the small readers other subsystems use.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_handle.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/apply_types.hpp"
#include "overlay/update_controller.hpp"
#include "overlay/update_view.hpp"

namespace qlm::overlay {

// recover_journal's answer: the outcome, or the code that kept it from trying.
struct RecoverAnswer {
  RecoverOutcome outcome = RecoverOutcome::Nothing;
  std::optional<std::string> blocked;
};
// "Nothing", "RolledForward", "RolledBack", "NeedsRepair" or "Blocked(\"CODE\")".
std::string recover_answer_text(const RecoverAnswer& answer);

// What Play gets: the applied files held open (reading shared only), or nothing to hold.
using HeldFiles = std::vector<files::FileHandle>;
using PlayCheck = std::expected<std::optional<HeldFiles>, app::CodedError>;

[[nodiscard]] PlayCheck before_play(const ControllerHandle& controller,
                                    const std::filesystem::path& game_folder);
[[nodiscard]] PlayCheck check_overlay_integrity(const ControllerHandle& controller,
                                                const std::filesystem::path& game_folder);
[[nodiscard]] std::expected<VerifyOutcome, app::CodedError> verify_overlay(
    const ControllerHandle& controller);
RecoverAnswer recover_journal(const ControllerHandle& controller);
[[nodiscard]] UpdateResult after_base_install(const ControllerHandle& controller,
                                              const std::filesystem::path& installed);

// The applied record of the controller's game folder.
std::optional<Applied> read_applied_for_folder(UpdateController& controller);
// The starter pin of the applied record of `folder` (the caller's folder).
StarterLookup read_applied_record(UpdateController& controller, const std::filesystem::path& folder);
std::optional<std::string> installed_overlay_version(UpdateController& controller);
// The channel's verified release when it is the one applied.
std::optional<Release> applied_release(UpdateController& controller, const Applied& applied);
// The applied release's capability names (and "dlss" when it has upscaler files), sorted.
std::vector<std::string> applied_capabilities(UpdateController& controller);

// Both upscaler files are plain files in the game's binaries folder.
bool dlss_files_present(const std::filesystem::path& game_folder);

}  // namespace qlm::overlay
