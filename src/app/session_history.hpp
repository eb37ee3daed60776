#pragma once
// The game session folders (Logs/Sessions in the log folder) as the log commands read them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::app {

// The parent of the session folders; CORE_LAUNCH_LOG_FOLDER when no local data folder resolves.
[[nodiscard]] std::expected<std::filesystem::path, CodedError> session_logs_root();

// The session folder with the latest last-write time; none when there is none or no listing.
std::optional<std::filesystem::path> newest_session_folder(const std::filesystem::path& root);

struct RecentSession {
  std::string id, started_at;
  std::optional<std::string> exited_at;
  std::optional<std::uint32_t> exit_code;
  std::string channel;
};

// The sessions of `account_id` on the server `server_key` ("official" or a realm id), newest
// `startedAt` first (stable), at most `limit`. Folders that are links, unreadable or of another
// account or server are left out.
std::vector<RecentSession> recent_sessions(const std::filesystem::path& root, const std::string& account_id,
                                           const std::string& server_key, std::size_t limit);

// 5 when absent; 0 becomes 1, above 20 becomes 20.
std::size_t recent_sessions_limit(std::optional<std::uint32_t> requested);

}  // namespace qlm::app

// A session as native_recent_sessions answers it (an end not yet seen is null).
template <>
struct qlm::app::RecordForm<qlm::app::RecentSession> {
  static constexpr std::string_view name = "RecentSession";
  static constexpr bool strict = true;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = std::tuple{
      field("id", &RecentSession::id),
      field("started_at", &RecentSession::started_at),
      field("exited_at", &RecentSession::exited_at),
      field("exit_code", &RecentSession::exit_code),
      field("channel", &RecentSession::channel),
  };
};
