#pragma once
// Which game folder the game is started from: the player's stored choice, the install
// configuration, an earlier launcher's records or the drive scan, with as few questions as
// possible. A folder found by searching is used only after the player confirms it, an unsafe
// folder goes to the permission fix, and without any the player picks one. Blocking; the dialogs
// go through the one native-prompt slot.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/game_folder/quiet_game_folder.hpp"

namespace qlm::play {

inline constexpr int kFolderPickerTries = 3;

// The folder's row with the pins of its applied overlay record.
launch::AdapterTable adapter_table_for_folder(const std::filesystem::path& folder);
// The adapter table for play without any dialog: the known trusted folder's, else a row without
// a program and with the built-in pins.
launch::AdapterTable play_adapter_table();

// The play flow's folder step: the adapter table of the folder to start from, or a code.
[[nodiscard]] std::expected<launch::AdapterTable, app::CodedError> resolve_game_folder_for_play(fw::App& app);

}  // namespace qlm::play
