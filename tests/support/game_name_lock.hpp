#pragma once
// The machine-wide lock of the programs that run under the game's file name.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace qlm::test {

// Tests that run a program under the game's file name hold this machine-wide lock, and so do
// tests whose launcher asks whether the game runs, so that check never sees another test's game,
// in this suite or in another suite run beside it on the same machine (the browser tests take it
// through tests/e2e/game_name_lock.mjs). One per process at a time. The lock is taken with a
// bound: a run that holds it too long fails the waiting test by name instead of hanging it. It is
// never inherited by a started program.
class GameNameLock {
 public:
  static constexpr auto kLimit = std::chrono::minutes(5);

  GameNameLock() {
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (!try_take()) {
      if (std::chrono::steady_clock::now() >= until) {
        release();
        throw std::runtime_error("another test run held the game-name lock " + path().string() +
                                 " for five minutes");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~GameNameLock() { release(); }
  GameNameLock(const GameNameLock&) = delete;
  GameNameLock& operator=(const GameNameLock&) = delete;

 private:
#ifdef _WIN32
  // The file opened without sharing is the lock; it stays, as the POSIX one does.
  static std::filesystem::path path() {
    return std::filesystem::temp_directory_path() / "qlm-launch-game-name.lock";
  }
  bool try_take() {
    handle_ = CreateFileW(path().wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED)
      throw std::runtime_error("cannot open the game-name lock " + path().string());
    return false;
  }
  void release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  static std::filesystem::path path() { return "/tmp/qlm-launch-game-name.lock"; }
  bool try_take() {
    if (fd_ < 0) fd_ = ::open(path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::runtime_error("cannot open the game-name lock " + path().string());
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  void release() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd_ = -1;
#endif
};

}  // namespace qlm::test
