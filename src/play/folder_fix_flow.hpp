#pragma once
// A game folder that other accounts can change is never used to start the game. This flow finds
// out why, offers to fix the folder's permissions, applies the fix only when the player agrees,
// and otherwise shows how to fix it by hand. One blocking call; its dialogs go through the
// process's one native-prompt slot.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "app/coded_error.hpp"
#include "app/dialog_texts.hpp"
#include "framework/app.hpp"

namespace qlm::play {

inline constexpr std::string_view kFolderFixed = "CORE_GAME_GRAVEWIND_FOLDER_FIXED";

struct FixReady {
  std::filesystem::path folder;
};
struct FixChooseAnother {};
struct FixFailed {
  app::CodedError error;
};
using FixFlowOutcome = std::variant<FixReady, FixChooseAnother, FixFailed>;

// For a folder the game-folder check found untrusted.
FixFlowOutcome run_folder_fix(fw::App& app, const std::filesystem::path& folder);

// The manual instructions: their confirm button ("choose another folder") answers ChooseAnother;
// closing them, or a prompt that fails, CORE_GAME_GRAVEWIND_FOLDER_UNSAFE.
FixFlowOutcome ask_manual_folder_fix(fw::App& app, const std::filesystem::path& folder,
                                     app::FolderFixReason reason, const std::vector<std::string>& accounts);

}  // namespace qlm::play
