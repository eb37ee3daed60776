/*
 * Gives a test its own settings folder by pointing LOCALAPPDATA and APPDATA at a temporary folder,
 * so it must be built before the launch code is asked for paths. put, get and exists work on raw
 * files in the settings folder, and launcher_log reads what the launcher wrote under the same
 * root.
 */
#pragma once
// A temporary local data folder with the game's settings folder inside it.
#include <filesystem>
#include <string>

#include "launch/game_settings/settings_files.hpp"
#include "support/temp_folder.hpp"

namespace qlm::test {

class SettingsFolder {
 public:
  SettingsFolder() {
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    std::filesystem::create_directories(dir_.path() / "local");
  }
  std::filesystem::path root() const { return dir_.path() / "local"; }
  std::filesystem::path folder() const { return root() / "Morrow" / "Saved" / "Config" / "WindowsClient"; }
  std::filesystem::path app_data() const { return dir_.path() / "roaming" / "com.quillmor.launcher"; }
  launch::GameConfigFile file(launch::ConfigKind kind) const { return *launch::game_config_paths(kind); }
  std::array<launch::GameConfigFile, 3> files() const { return *launch::game_config_files(); }
  std::filesystem::path path(const std::string& name) const { return folder() / name; }
  // Makes the folder on first use: the constructor creates just the root, so a test starts with no
  // settings folder.
  void put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(folder());
    write_file(path(name), bytes);
  }
  std::string get(const std::string& name) const { return read_file(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  std::string launcher_log() const { return read_file(root() / "QUILLMOR" / "Logs" / "launcher.log"); }
  EnvGuard& env() { return env_; }
  const TempFolder& dir() const { return dir_; }

 private:
  // Declared before env_ and so destroyed after it.
  TempFolder dir_;
  EnvGuard env_;
};

// UTF-16 little-endian with the mark, from ASCII text.
inline std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // "A" becomes FF FE 41 00; the zero high byte is right for ASCII alone.
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

}  // namespace qlm::test
