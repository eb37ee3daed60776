#pragma once
// A game folder as an install leaves it (the tiny test build), the launcher's data folders in a
// temporary folder, and the records the play flow reads: the applied overlay record and the
// stored folder choice.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_data_dir.hpp"
#include "app/path_text.hpp"
#include "install/game_build.hpp"
#include "install_config/install_config.hpp"
#include "overlay/state_folder.hpp"
#include "support/open_access.hpp"
#include "support/temp_folder.hpp"

namespace qlm::test {

class PlayFolders {
 public:
  PlayFolders() {
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("HOME", (dir_.path() / "home").string());
    std::filesystem::create_directories(dir_.path() / "home");
  }
  const std::filesystem::path& temp() const { return dir_.path(); }
  std::filesystem::path data_dir() const { return *app::app_data_dir(); }

  // A game folder of the test build; `name` below the temporary folder.
  std::filesystem::path game(const std::string& name = "Gravewind") const {
    return install_test_build(dir_.path() / name);
  }
  // applied.json for `folder`, with a starter entry when a digest is given.
  void applied(const std::filesystem::path& folder,
               const std::optional<std::pair<std::string, std::uint64_t>>& starter) const {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    if (starter)
      files.push_back({{"path", "qlm-start.exe"},
                       {"role", "STARTER"},
                       {"group", "core"},
                       {"size", starter->second},
                       {"sha256", starter->first}});
    nlohmann::ordered_json record{{"version", 1},
                                  {"folder", app::path_text(folder)},
                                  {"channel", "stable"},
                                  {"sequence", 3},
                                  {"minimumSequence", 1},
                                  {"releaseVersion", "1.0.0"},
                                  {"contentDigest", std::string(64, 'c')},
                                  {"appliedAt", 1700000000},
                                  {"files", files}};
    std::filesystem::create_directories(overlay::update_state_folder());
    write_file(overlay::update_state_folder() / "applied.json", record.dump(2));
  }
  // The stored folder choice as the launcher writes it (unchecked here).
  void stored_choice(const std::filesystem::path& folder) const {
    write_file(data_dir() / "gravewind-starter.json",
               nlohmann::ordered_json{{"version", 1}, {"folder", folder.string()}}.dump(2));
  }
  void install_config(const std::filesystem::path& exe) const {
    write_file(data_dir() / "install.json", nlohmann::ordered_json{{"game_exe_path", exe.string()}}.dump(2));
  }

 private:
  TempFolder dir_;
  EnvGuard env_;
};

}  // namespace qlm::test
