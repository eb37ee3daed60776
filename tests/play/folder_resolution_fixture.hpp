#pragma once
// The play flow's folder step against real folders: a prompt host whose prompts are answered by
// script, and the records the step reads and stores.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/dialog_texts.hpp"
#include "install_config/starter_choice.hpp"
#include "play/game_folder_resolution.hpp"
#include "play/gravewind_starter.hpp"
#include "play_fixture.hpp"
#include "prompt_host.hpp"

namespace qlm::play {

namespace fs = std::filesystem;

inline std::string title(const char* key) { return app::dialog_text("en", key); }
inline const std::string kFolderTitle = title("dialog.gravewindFolder.title");
inline const std::string kPickerTitle = title("dialog.folder.gravewindStarterTitle");
inline const std::string kFixTitle = title("dialog.gravewindFolderFix.title");
inline const std::string kManualTitle = title("dialog.gravewindFolderManual.title");

class FolderResolution : public ::testing::Test {
 protected:
  // The failure as the command's reply carries it.
  std::expected<launch::AdapterTable, std::string> resolve(const std::string& answers) {
    host_ = std::make_unique<test::PromptHost>(folders_.temp(), answers);
    auto resolved = resolve_game_folder_for_play(host_->app());
    if (!resolved) return std::unexpected(resolved.error().text());
    return std::move(*resolved);
  }
  std::vector<std::string> prompts() { return host_->prompts(); }
  std::optional<fs::path> stored() {
    return install_config::load_starter_folder_choice(folders_.data_dir() / "gravewind-starter.json");
  }
  // A picker's answer: the folder, as JSON text.
  static std::string pick(const fs::path& folder) {
    return nlohmann::json{{"folder", folder.string()}}.dump();
  }
  static std::optional<fs::path> folder_of(const std::expected<launch::AdapterTable, std::string>& r) {
    if (!r) return std::nullopt;
    return adapter_game_folder(*r);
  }
  test::PlayFolders folders_;
  std::unique_ptr<test::PromptHost> host_;
};

}  // namespace qlm::play
