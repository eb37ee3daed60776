#pragma once
// The stand-in game program of the process tests, installed in a temporary game folder under a
// file name of the tests' choosing, with its script beside it.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"
#include "support/game_name_lock.hpp"
#include "support/process_state.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::test {

inline constexpr const char* kGameExeName = "Gravewind-Win64-Shipping.exe";

inline bool is_game_file_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "gravewind-win64-shipping.exe";
}

// A stand-in under the game's own file name holds the GameNameLock for its whole life.
class StandIn {
 public:
  explicit StandIn(std::string file_name = kGameExeName, std::string subfolder = "Morrow/Binaries/Win64")
      : lock_(is_game_file_name(file_name) ? std::make_unique<GameNameLock>() : nullptr),
        folder_(dir_.path() / "game" / std::filesystem::path(subfolder).make_preferred()),
        exe_(folder_ / file_name) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(test::build_path(QLM_STAND_IN_GAME), exe_);
    std::filesystem::permissions(exe_, std::filesystem::perms::owner_all);
  }

  const std::filesystem::path& exe() const { return exe_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path temp() const { return dir_.path(); }
  std::filesystem::path record_path() const { return dir_.path() / "record.json"; }
  std::filesystem::path release_path() const { return dir_.path() / "release"; }

  // Writes the script: always a record; `waits` keeps it running until release().
  void script(const std::vector<std::string>& lines, bool waits = true) const {
    std::string text = "record=" + record_path().string() + "\n";
    if (waits) text += "wait_file=" + release_path().string() + "\n";
    for (const auto& l : lines) text += l + "\n";
    write_file(std::filesystem::path(exe_.string() + ".script"), text);
  }
  void release() const { write_file(release_path(), "go"); }

  // The record, once the program has written it (none after `limit`).
  std::optional<nlohmann::json> wait_record(
      std::chrono::milliseconds limit = std::chrono::seconds(60)) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      // Under Wine a read right after the program's rename can find the file not yet readable:
      // only a whole record counts.
      if (std::filesystem::exists(record_path())) {
        auto record = nlohmann::json::parse(read_file(record_path()), nullptr, false);
        if (!record.is_discarded()) return record;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The installed program opened to be started, as the launcher's pin would hold it.
  platform::UniqueFd open_exe() const {
    auto file = platform::open_program_file(exe_, platform::LastLink::follow);
    return file ? std::move(*file) : platform::UniqueFd();
  }

 private:
  std::unique_ptr<GameNameLock> lock_;
  TempFolder dir_;
  std::filesystem::path folder_, exe_;
};

// A program started under the game's name, with the given arguments and script lines; resumed
// and running.
inline platform::ChildProcess run_named(const StandIn& game, const std::string& args,
                                        const std::vector<std::string>& script = {}) {
  game.script(script);
  auto exe = game.open_exe();
  const std::string line = "\"" + game.exe().string() + "\"" + args;
  platform::StartRequest r;
  r.executable_fd = exe.get();
  r.command_line = line;
  auto started = platform::start_suspended(r);
  exe.reset();
  EXPECT_TRUE(started);
  EXPECT_TRUE(started->process.resume());
  EXPECT_TRUE(game.wait_record());
  return std::move(started->process);
}

}  // namespace qlm::test
