#include "qlmid/server_session_epochs.hpp"

#include <map>

namespace qlm::qlmid {

namespace {

struct EpochTable {
  std::mutex lock;
  std::map<std::string, std::uint64_t, std::less<>> epochs;
};

EpochTable& table() {
  static EpochTable epochs;  // the process-wide slot
  return epochs;
}

std::uint64_t lookup(const EpochTable& epochs, std::string_view server_id) {
  auto found = epochs.epochs.find(server_id);
  return found == epochs.epochs.end() ? 0 : found->second;
}

}  // namespace

std::uint64_t server_session_epoch(std::string_view server_id) {
  std::lock_guard held(table().lock);
  return lookup(table(), server_id);
}

ServerEpochGuard lock_server_session_epochs(std::string_view server_id) {
  return ServerEpochGuard(std::unique_lock(table().lock), std::string(server_id));
}

std::uint64_t epoch_table_get(const ServerEpochGuard& guard) { return lookup(table(), guard.server_id()); }

[[nodiscard]] std::expected<void, app::CodedError> check_session_epoch_unchanged(std::uint64_t expected,
                                                                                 std::uint64_t current) {
  if (expected == current) return {};
  return std::unexpected(app::CodedError{"CORE_AUTH_SESSION_CHANGED"});
}

}  // namespace qlm::qlmid
