#pragma once
// The log files of the log folder (local data folder + QUILLMOR/Logs): launcher.log, rotated to
// launcher.log.1 above 2 MiB, and launcher-exit.log, never rotated. Logging never fails its caller.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

inline constexpr std::uint64_t kLogRotateBytes = 2'097'152;
inline constexpr std::string_view kLauncherLog = "launcher.log";
inline constexpr std::string_view kExitLog = "launcher-exit.log";

// The log folder, resolved afresh; none when no local data folder resolves.
std::optional<std::filesystem::path> log_folder();

// The current UTC time as a log line's timestamp (YYYY-MM-DDTHH:MM:SS.mmmZ).
std::string current_log_timestamp();

// Appends "[timestamp] text\n" to the named file of the log folder; the text is written as given.
void append_log_file(std::string_view file_name, std::string_view text, bool rotate);
// Sanitised (and scrubbed of secrets) into launcher.log.
void append_launcher_log(std::string_view text);
// The game-side subsystems' call: "[overlay] hub <version> " + message into launcher.log.
void launcher_log(std::string_view message);
// Into launcher-exit.log as given, mirrored to the current game session log.
void log_exit_event(std::string_view text);
// "shutdown stage=" + stage + " " + detail, as log_exit_event.
void log_exit_stage(std::string_view stage, std::string_view detail);

}  // namespace qlm::app
