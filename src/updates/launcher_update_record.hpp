#pragma once
// The record of a launcher update handed to the installer ("launcher-update.json" in the
// application-data folder): from which version to which. The next start compares it with the
// version that runs: an update that landed removes it, one that did not keeps it and becomes the
// process's last failure, so the interface waits for the player's Retry instead of installing the
// same version again by itself. A launcher that runs elevated leaves the record alone.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/record_codec.hpp"
#include "framework/app.hpp"

namespace qlm::updates {

inline constexpr std::string_view kLauncherUpdateRecord = "launcher-update.json";

struct LauncherUpdateRecord {
  std::string from;
  std::string to;
};

// 1 to 64 ASCII letters, digits, "+", "-" or ".".
bool valid_record_version(std::string_view v);

// The folder and the record's files may be used: every prefix of the folder exists and none is a
// link (nor "." or ".."), and the record and its temporary sibling, where they exist, are no links.
bool record_location_is_safe(const std::filesystem::path& folder);

bool write_launcher_update_record(const std::filesystem::path& folder, const LauncherUpdateRecord& record);
// None when absent, unsafe or damaged (a damaged record is deleted).
std::optional<LauncherUpdateRecord> read_launcher_update_record(const std::filesystem::path& folder);
void remove_launcher_update_record(const std::filesystem::path& folder);

struct UpdateCheck {
  bool installed = false;
  std::string first;   // installed: `from`; not installed: `to`
  std::string second;  // installed: `to`; not installed: the running version
};
UpdateCheck check_launcher_update_record(const LauncherUpdateRecord& record, std::string_view running);

// Whether this process runs with rights raised above its user's (effective ids not its own); the
// record operations below then log the skip line and do nothing.
bool launcher_runs_elevated();

// Once at start-up: logs the outcome of the last update and fills the last-failure slot.
void launcher_update_record_at_start(const fw::App& app);
// Just before the installer starts; true when the record was written.
bool record_pending_launcher_update(const fw::App& app, std::string_view target);
// After the install step returned.
void discard_launcher_update_record();

// The body of launcher_update_last_failure.
std::optional<std::string> last_update_failure();
// For tests: empties the slot.
void reset_last_update_failure();

}  // namespace qlm::updates

template <>
struct qlm::app::RecordForm<qlm::updates::LauncherUpdateRecord> {
  using R = qlm::updates::LauncherUpdateRecord;
  static constexpr std::string_view name = "LauncherUpdateRecord";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("from", &R::from), field("to", &R::to)};
};
