#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"

namespace qlm::qlmid {

// The process-wide table of server session epochs. Nothing adds to it, so every epoch reads 0;
// the play flow reads it before and during a game start.
std::uint64_t server_session_epoch(std::string_view server_id);

// Holds the epoch lock with a copy of the server id until dropped.
class ServerEpochGuard {
 public:
  ServerEpochGuard(std::unique_lock<std::mutex> lock, std::string server_id)
      : lock_(std::move(lock)), server_id_(std::move(server_id)) {}
  [[nodiscard]] const std::string& server_id() const noexcept { return server_id_; }

 private:
  std::unique_lock<std::mutex> lock_;
  std::string server_id_;
};

ServerEpochGuard lock_server_session_epochs(std::string_view server_id);
std::uint64_t epoch_table_get(const ServerEpochGuard& guard);

// CORE_AUTH_SESSION_CHANGED when the epochs differ.
[[nodiscard]] std::expected<void, app::CodedError> check_session_epoch_unchanged(std::uint64_t expected,
                                                                                 std::uint64_t current);

}  // namespace qlm::qlmid
