#include "play/game_folder_resolution.hpp"

#include <iostream>
#include <vector>

#include "app/app_data_dir.hpp"
#include "app/log_writer.hpp"
#include "app/native_prompts.hpp"
#include "app/path_text.hpp"
#include "app/ui_locale.hpp"
#include "install/first_run/first_run.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "launch/game_folder/quiet_game_folder.hpp"
#include "play/folder_fix_flow.hpp"
#include "play/gravewind_starter.hpp"
#include "overlay/state_folder.hpp"
#include "platform/fixed_drives.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using install_config::FolderCheckKind;
using install_config::FolderPick;

constexpr std::string_view kPickerTitle = "dialog.folder.gravewindStarterTitle";

struct Candidates : launch::KnownFolderCandidates {
  std::vector<fs::path> earlier_launcher;
  std::vector<fs::path> drive_scan;
};

// Every list; the earlier launcher's records and the drive scan are only searched on the play road.
Candidates play_candidates() {
  Candidates c;
  static_cast<launch::KnownFolderCandidates&>(c) = launch::known_folder_candidates();
  c.earlier_launcher = install::earlier_launcher_game_folder();
  c.drive_scan = install_config::candidate_game_folders(platform::fixed_drive_roots());
  return c;
}

[[nodiscard]] std::expected<launch::AdapterTable, app::CodedError> stored_table(
    const std::optional<fs::path>& data_dir, const fs::path& folder) {
  if (!data_dir || !install_config::save_starter_folder_choice(*data_dir, folder))
    return std::unexpected(app::CodedError(kFolderUnsafe));
  return adapter_table_for_folder(folder);
}

// A known folder whose game client is broken ends the search before any dialog.
std::optional<app::CodedError> broken_known_client(const Candidates& c) {
  std::vector<fs::path> known;
  if (c.data_dir)
    if (auto loaded = install_config::load_starter_folder_choice(
            *c.data_dir / platform::utf8_path(install_config::kStarterChoiceFile)))
      known.push_back(*loaded);
  known.insert(known.end(), c.configured.begin(), c.configured.end());
  for (const auto& folder : known)
    // A bare code ("CORE_GAME_FILE_MISSING", "CORE_GAME_FILE_BLOCKED").
    if (auto problem = install_config::game_client_problem(folder)) return app::CodedError(*problem);
  return std::nullopt;
}

// The canonical folder the player meant: the folder itself, the game folder above it, or its
// "Gravewind" subfolder.
install_config::FolderCheck check_picked_folder(const fs::path& picked) {
  const auto canonical = install_config::canonical_path(picked);
  std::error_code ec;
  if (!canonical || !install_config::is_plain_local_path(*canonical) || !fs::is_directory(*canonical, ec))
    return {};
  std::vector<fs::path> tries{*canonical};
  if (auto root = install_config::game_root_from_path(*canonical)) tries.push_back(*root);
  tries.push_back(*canonical / "Gravewind");
  for (const auto& t : tries) {
    auto checked = install_config::check_game_folder_candidate(t);
    if (checked.kind != FolderCheckKind::not_game_folder) return checked;
  }
  return {};
}

[[nodiscard]] std::expected<launch::AdapterTable, app::CodedError> run_folder_picker(fw::App& app,
                                                                                     const Candidates& c,
                                                                                     bool after_dialog) {
  for (int opened = 0; opened < kFolderPickerTries; ++opened) {
    std::optional<app::PromptSlot::Guard> guard;
    if (after_dialog || opened > 0) {
      auto waited = app::native_prompt_slot().wait();
      if (!waited) return std::unexpected(waited.error());
      guard.emplace(std::move(*waited));
    } else {
      auto free = app::native_prompt_slot().try_acquire();
      if (!free) return std::unexpected(app::CodedError(app::kPromptBusy));
      guard.emplace(std::move(*free));
    }
    auto picked = app::pick_folder_with_prompt(app, kPickerTitle, std::move(*guard));
    if (!picked) return std::unexpected(picked.error());
    if (!*picked) return std::unexpected(app::CodedError(kStarterMissing));
    const auto checked = check_picked_folder(platform::utf8_path(**picked));
    if (checked.kind == FolderCheckKind::not_game_folder)
      return std::unexpected(app::CodedError(kStarterMissing));
    if (checked.kind == FolderCheckKind::trusted) return stored_table(c.data_dir, checked.folder);
    auto fix = run_folder_fix(app, checked.folder);
    if (auto* failed = std::get_if<FixFailed>(&fix)) return std::unexpected(failed->error);
    if (auto* ready = std::get_if<FixReady>(&fix)) return stored_table(c.data_dir, ready->folder);
  }
  return std::unexpected(app::CodedError(kStarterMissing));
}

}  // namespace

launch::AdapterTable adapter_table_for_folder(const fs::path& folder) {
  return game_adapter_table(folder, starter_pins(applied_starter_of(overlay::update_state_folder(), folder)));
}

launch::AdapterTable play_adapter_table() {
  const auto c = launch::known_folder_candidates();
  const auto pick = install_config::pick_game_folder(c.stored, c.configured, {}, {});
  if (pick.kind == FolderPick::Kind::known) return adapter_table_for_folder(pick.folder);
  return game_adapter_table(std::nullopt, builtin_starter_pins());
}

[[nodiscard]] std::expected<launch::AdapterTable, app::CodedError> resolve_game_folder_for_play(
    fw::App& app) {
  const auto c = play_candidates();
  const auto pick =
      install_config::pick_game_folder(c.stored, c.configured, c.earlier_launcher, c.drive_scan);
  if (pick.kind == FolderPick::Kind::known) {
    if (!pick.from_stored_choice && c.data_dir) {
      // Taken from the install configuration: a failed store only prints its line.
      (void)install_config::save_starter_folder_choice(*c.data_dir, pick.folder);
    }
    return adapter_table_for_folder(pick.folder);
  }
  if (auto problem = broken_known_client(c)) {
    app::launcher_log("play: the known Gravewind folder's game client is unusable (" + problem->text() + ")");
    return std::unexpected(*problem);
  }
  switch (pick.kind) {
    case FolderPick::Kind::discovered: {
      auto answer = app::show_prompt_if_free(
          app, app::game_folder_dialog_text(app::current_ui_locale(), app::path_text(pick.folder)));
      if (!answer) return std::unexpected(answer.error());
      if (*answer) return stored_table(c.data_dir, pick.folder);
      return run_folder_picker(app, c, true);
    }
    case FolderPick::Kind::needs_fix: {
      auto fix = run_folder_fix(app, pick.folder);
      if (auto* failed = std::get_if<FixFailed>(&fix)) return std::unexpected(failed->error);
      if (auto* ready = std::get_if<FixReady>(&fix)) return stored_table(c.data_dir, ready->folder);
      return run_folder_picker(app, c, true);
    }
    case FolderPick::Kind::known:
    case FolderPick::Kind::no_folder:
      break;
  }
  return run_folder_picker(app, c, false);
}

}  // namespace qlm::play
