/*
 * Remembers an update across the launcher's restart, so that the next start can tell whether it
 * took effect. A small record with the old and the target version is written before the installer
 * runs; at the next start it is compared with the running version and either removed or turned
 * into a failure held in memory. The functions that take the app, and the discard, skip all of
 * this when the launcher runs elevated. The functions that take a folder do not check that
 * themselves, but they do check the location for links before they touch the record.
 */
#include "updates/launcher_update_record.hpp"

#include <algorithm>
#include <mutex>

#include "app/app_data_dir.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "framework/plugins/updater.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;

// The shared writer's temporary sibling of the record.
const std::string kRecordTemporary = std::string(kLauncherUpdateRecord) + ".tmp";

struct FailureSlot {
  std::mutex mutex;
  std::optional<std::string> version;
};
// Built on first use, so it does not depend on the order in which static objects are set up.
FailureSlot& failure_slot() {
  static FailureSlot slot;
  return slot;
}

// symlink_status looks at the entry itself and not at a link's target. An absent or unreadable
// entry fails here.
bool no_link(const fs::path& entry) {
  std::error_code ec;
  const auto status = fs::symlink_status(entry, ec);
  return !ec && fs::exists(status) && !fs::is_symlink(status);
}

// Where the entry can be seen, it must not be a link; an absent entry passes.
bool no_link_if_present(const fs::path& entry) {
  std::error_code ec;
  const auto status = fs::symlink_status(entry, ec);
  // Absence is the only error that passes; a denied look, for example, counts as a refusal.
  if (ec) return ec == std::errc::no_such_file_or_directory;
  return !fs::is_symlink(status);
}

bool elevated_skip() {
  if (!launcher_runs_elevated()) return false;
  app::append_launcher_log("launcher update record skipped: this launcher runs elevated");
  return true;
}

}  // namespace

// Accepts 1 to 64 characters: "1.5.0-beta+2" passes, while an empty text, a space or a slash
// fails.
bool valid_record_version(std::string_view v) {
  return !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
}

// Walks down from the root and tests each level: for /home/u/app that is /home, /home/u and
// /home/u/app. Every level must exist and be no link. An empty path or a bare root names no folder
// and is refused.
bool record_location_is_safe(const fs::path& folder) {
  fs::path prefix = folder.root_path();
  bool named = false;
  for (const auto& part : folder.relative_path()) {
    if (part.empty()) continue;  // a trailing separator
    if (part == "." || part == "..") return false;
    prefix /= part;
    if (!no_link(prefix)) return false;
    named = true;
  }
  if (!named) return false;
  return no_link_if_present(folder / platform::utf8_path(kLauncherUpdateRecord)) &&
         no_link_if_present(folder / platform::utf8_path(kRecordTemporary));
}

bool write_launcher_update_record(const fs::path& folder, const LauncherUpdateRecord& record) {
  if (!valid_record_version(record.from) || !valid_record_version(record.to)) return false;
  if (!record_location_is_safe(folder)) return false;
  return app::write_json_file(app::JsonFileStore(folder), kLauncherUpdateRecord, record).has_value();
}

std::optional<LauncherUpdateRecord> read_launcher_update_record(const fs::path& folder) {
  if (!record_location_is_safe(folder)) return std::nullopt;
  const app::JsonFileStore store(folder);
  auto bytes = store.read_bytes(kLauncherUpdateRecord);
  if (!bytes || !*bytes) return std::nullopt;
  auto record = app::decode_json<LauncherUpdateRecord>(**bytes);
  // The versions are checked again because the file may have changed since it was written. A
  // record that fails is removed below, so later starts do not meet it again.
  if (record && valid_record_version(record->from) && valid_record_version(record->to)) return *record;
  // The location is tested afresh, as the folder may have changed since the test at the top.
  if (record_location_is_safe(folder)) (void)store.remove(kLauncherUpdateRecord);
  return std::nullopt;
}

void remove_launcher_update_record(const fs::path& folder) {
  if (!record_location_is_safe(folder)) return;
  (void)app::JsonFileStore(folder).remove(kLauncherUpdateRecord);
}

UpdateCheck check_launcher_update_record(const LauncherUpdateRecord& record, std::string_view running) {
  if (fw::compare_versions(running, record.to) < 0) return {false, record.to, std::string(running)};
  return {true, record.from, record.to};
}

bool launcher_runs_elevated() { return platform::process_elevated(); }

void launcher_update_record_at_start(const fw::App& app) {
  if (elevated_skip()) return;
  auto folder = app::app_data_dir();
  if (!folder) return;
  auto record = read_launcher_update_record(*folder);
  if (!record) return;
  const auto checked = check_launcher_update_record(*record, app.context().package.version);
  if (checked.installed) {
    app::append_launcher_log("launcher update " + checked.first + " -> " + checked.second + " installed");
    remove_launcher_update_record(*folder);
    return;
  }
  app::append_launcher_log("launcher update to " + checked.first + " did not install (this start runs " +
                           checked.second + "); it waits for the player's Retry");
  // The record stays on disk in this case, so a later start on the old version reports the failure
  // again.
  std::lock_guard lock(failure_slot().mutex);
  failure_slot().version = checked.first;
}

// Must run before the install step, since a started installer ends the launcher. The log line is
// written even when the record was not; only the result tells.
bool record_pending_launcher_update(const fw::App& app, std::string_view target) {
  if (elevated_skip()) return false;
  auto folder = app::app_data_dir();
  if (!folder) return false;
  const std::string& running = app.context().package.version;
  const bool written = write_launcher_update_record(*folder, {running, std::string(target)});
  app::append_launcher_log("launcher update " + running + " -> " + std::string(target) +
                           ": starting the installer");
  return written;
}

// For an install step that came back: a record left behind would make the next start report a
// failed update.
void discard_launcher_update_record() {
  if (elevated_skip()) return;
  auto folder = app::app_data_dir();
  if (!folder) return;
  remove_launcher_update_record(*folder);
}

std::optional<std::string> last_update_failure() {
  std::lock_guard lock(failure_slot().mutex);
  return failure_slot().version;
}

void reset_last_update_failure() {
  std::lock_guard lock(failure_slot().mutex);
  // Clears only the copy in memory; the record on disk is untouched.
  failure_slot().version.reset();
}

}  // namespace qlm::updates
