#include "launch/process/running_game.hpp"

#include <mutex>

namespace qlm::launch {
namespace {

struct Slots {
  std::mutex server_lock;
  std::optional<std::string> server;
  std::mutex log_lock;
  std::optional<std::filesystem::path> log_folder;
};

Slots& slots() {
  static Slots* s = new Slots();  // read by threads that may outlive static teardown
  return *s;
}

}  // namespace

std::atomic<std::uint32_t>& running_game_pid() {
  static std::atomic<std::uint32_t> pid{0};
  return pid;
}

bool clear_running_game_pid(std::uint32_t pid) {
  std::uint32_t expected = pid;
  return pid != 0 && running_game_pid().compare_exchange_strong(expected, 0);
}

void set_running_game_server(std::optional<std::string> server) {
  auto& s = slots();
  std::lock_guard lock(s.server_lock);
  s.server = std::move(server);
}

std::optional<std::string> running_game_server() {
  if (running_game_pid().load() == 0) return std::nullopt;
  auto& s = slots();
  std::lock_guard lock(s.server_lock);
  return s.server;
}

void set_session_log_path(std::optional<std::filesystem::path> folder) {
  auto& s = slots();
  std::lock_guard lock(s.log_lock);
  s.log_folder = std::move(folder);
}

std::optional<std::filesystem::path> session_log_path() {
  auto& s = slots();
  std::lock_guard lock(s.log_lock);
  return s.log_folder;
}

std::atomic<bool>& direct_start_in_progress() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace qlm::launch
