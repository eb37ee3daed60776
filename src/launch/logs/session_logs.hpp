#pragma once
// The game session folders below the log folder (Logs/Sessions/ID): each holds the session's own
// log, launcher.log (never rotated), and its record, metadata.json, written at the start, when
// the game session was granted and again when the game exited.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::launch {

inline constexpr std::size_t kKeptSessionFolders = 20;
inline constexpr std::string_view kSessionLogFile = "launcher.log";
inline constexpr std::string_view kSessionRecordFile = "metadata.json";
// A port log of the modification larger than this is not copied into the session.
inline constexpr std::uintmax_t kPortLogCap = 16u * 1024 * 1024;

// The record of one launch, in its written key order.
struct LaunchSessionRecord {
  std::string launch_session_id;
  std::string started_at;
  std::string account_id;
  std::string display_name;
  std::string game_exe_path;
  std::string channel;
  std::string auth_scope;
  std::optional<std::string> install_dir;  // left out when unknown
  std::optional<std::uint32_t> exit_code;  // null while the game runs; unsigned 32-bit
  std::optional<std::string> exited_at;    // null while the game runs
};

// The folder that holds the session folders; "CORE_LAUNCH_LOG_FOLDER" without a local data
// folder. Creates nothing.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> session_logs_root();

// The newest session folder (a real folder, never a link, with the latest last-write time; the
// first listed wins a tie), none when there is none; the root's error.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, app::CodedError> log_folders_view();

// A new launch session id: the 8-4-4-4-12 form of the first 32 hex digits of the SHA-256 of
// "NANOSECONDS-PID-COUNTER".
std::string new_session_log_folder();

// The session folder, made with its parents; the root's error or "CORE_LAUNCH_SESSION_LOG_FOLDER"
// (the file error logged).
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> create_session_log_folder(
    std::string_view session_id);

// Keeps the `keep` newest session folders (links and files are never touched); the number removed.
std::size_t prune_session_folders(const std::filesystem::path& root, std::size_t keep = kKeptSessionFolders);

// Appends one line ("[UTC time] " + the text made single-line, secrets removed) to the folder's
// launcher.log in a single write; the error of opening the file. A failed write is ignored.
[[nodiscard]] std::expected<void, std::error_code> append_session_log(const std::filesystem::path& folder,
                                                                      std::string_view text);

// The first record: authScope, installDir (left out when unknown) and launchSessionId.
[[nodiscard]] std::expected<void, std::string> write_session_metadata(
    const std::filesystem::path& folder, std::string_view session_id, std::string_view server_id,
    const std::optional<std::string>& install_dir);
// The whole record over metadata.json.
[[nodiscard]] std::expected<void, std::string> write_session_record(const std::filesystem::path& folder,
                                                                    const LaunchSessionRecord& record);

// Copies the modification's port logs ("ashveil_dll_port*.log" in the game folder, written since
// `since`) into the session folder as "runtime-" + name. Game-folder entries are opened without
// following links, only regular files up to kPortLogCap are copied; every failure is ignored.
void scan_dll_port(const std::filesystem::path& game_folder, const std::filesystem::path& session_folder,
                   std::chrono::system_clock::time_point since);

// The current UTC time in the log timestamp form.
std::string utc_timestamp_now();

}  // namespace qlm::launch

template <>
struct qlm::app::RecordForm<qlm::launch::LaunchSessionRecord> {
  using R = qlm::launch::LaunchSessionRecord;
  static constexpr std::string_view name = "LaunchSessionRecord";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("launchSessionId", &R::launch_session_id),
      field("startedAt", &R::started_at),
      field("accountId", &R::account_id),
      field("displayName", &R::display_name),
      field("gameExePath", &R::game_exe_path),
      field("channel", &R::channel),
      field("authScope", &R::auth_scope),
      omitted("installDir", &R::install_dir),
      field("exitCode", &R::exit_code),
      field("exitedAt", &R::exited_at),
  };
};
