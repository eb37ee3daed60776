#pragma once
// The stand-in game program of the process tests, installed in a temporary game folder under a
// file name of the tests' choosing, with its script beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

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

#include "support/temp_folder.hpp"

namespace qlm::test {

inline constexpr const char* kGameExeName = "Gravewind-Win64-Shipping.exe";

// Tests that run a program under the game's file name hold this machine-wide lock, so a check
// for "the game runs" in one test never sees another test's game, in this suite or in another
// suite run beside it on the same machine. One per process at a time. The lock is taken with a
// bound: a run that holds it too long fails the waiting test by name instead of hanging it. Its
// descriptor closes on exec, and no test forks a process that keeps it without exec'ing.
class GameNameLock {
 public:
  static constexpr auto kLimit = std::chrono::minutes(5);

  GameNameLock() : fd_(::open(path(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw std::runtime_error(std::string("cannot open the game-name lock ") + path());
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= until) {
        ::close(fd_);
        throw std::runtime_error(std::string("another test run held the game-name lock ") + path() +
                                 " for five minutes");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~GameNameLock() { ::close(fd_); }
  GameNameLock(const GameNameLock&) = delete;
  GameNameLock& operator=(const GameNameLock&) = delete;

 private:
  static const char* path() { return "/tmp/qlm-launch-game-name.lock"; }
  int fd_;
};

inline bool is_game_file_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "gravewind-win64-shipping.exe";
}

// A stand-in under the game's own file name holds the GameNameLock for its whole life.
class StandIn {
 public:
  explicit StandIn(std::string file_name = kGameExeName, std::string subfolder = "Morrow/Binaries/Win64")
      : lock_(is_game_file_name(file_name) ? std::make_unique<GameNameLock>() : nullptr),
        folder_(dir_.path() / "game" / subfolder),
        exe_(folder_ / file_name) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(QLM_STAND_IN_GAME, exe_);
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
  std::optional<nlohmann::json> wait_record(std::chrono::milliseconds limit = std::chrono::seconds(60)) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(record_path())) return nlohmann::json::parse(read_file(record_path()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // An executable descriptor of the installed program, as the launcher's pin would hold it.
  int open_exe() const { return ::open(exe_.c_str(), O_RDONLY | O_CLOEXEC); }

 private:
  std::unique_ptr<GameNameLock> lock_;
  TempFolder dir_;
  std::filesystem::path folder_, exe_;
};

// Whether a process with this id still exists (a zombie counts as gone).
inline bool process_alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

inline bool wait_gone(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (!process_alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace qlm::test
