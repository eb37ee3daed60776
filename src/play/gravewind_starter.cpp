#include "play/gravewind_starter.hpp"

#include <algorithm>
#include <chrono>

#include "app/json_file_store.hpp"
#include "app/path_text.hpp"
#include "install_config/game_folder.hpp"
#include "overlay/applied_reads.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_trust.hpp"
#include "platform/plain_file.hpp"
#include "platform/process_facts.hpp"
#include "platform/settings/launcher_settings.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

std::string lower_hex(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool folder_trusted_with(const fs::path& folder, const std::vector<std::string>& names) {
  return platform::folder_is_trusted(folder, names) == platform::TrustState::trusted;
}

// Whether the open file holds exactly the starter file's bytes (reads one byte more to be sure).
bool holds_exact_content(const fs::path& path) {
  const auto bytes = platform::read_plain_file(path, kStarterJson.size());
  return bytes && *bytes == kStarterJson;
}

bool is_regular_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

constexpr int kTemporaryRetries = 16;

fs::path starter_temporary(const fs::path& game_folder) {
  // Unique to this writer (process and instant), so writers of two launchers at once never take
  // each other's temporary.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns =
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  return game_folder / platform::utf8_path(std::string(install_config::kStarterFile) + "." +
                                           std::to_string(platform::current_process_id()) + "-" +
                                           std::to_string(ns) + ".qlmtmp");
}

}  // namespace

AppliedStarter applied_starter_of(const fs::path& state_folder, const fs::path& game_folder) {
  if (state_folder.empty()) return AppliedStarterNoRecord{};
  const auto found = overlay::read_applied_record(app::JsonFileStore(state_folder), game_folder);
  if (const auto* entry = std::get_if<overlay::StarterEntry>(&found))
    return AppliedStarterPin{{entry->sha256, entry->size}};
  if (std::holds_alternative<overlay::NoStarterEntry>(found)) return AppliedStarterUnreadable{};
  return AppliedStarterNoRecord{};
}

[[nodiscard]] std::expected<StarterWrite, app::CodedError> write_starter_json(const fs::path& game_folder) {
  const app::CodedError unsafe(kFolderUnsafe);
  if (!install_config::is_plain_local_path(game_folder) || !install_config::is_starter_file(game_folder))
    return std::unexpected(unsafe);
  const fs::path target = game_folder / platform::utf8_path(install_config::kStarterFile);
  const auto st = platform::entry_info(target);
  if (!st) {
    if (st.error() != std::errc::no_such_file_or_directory) return std::unexpected(unsafe);
  } else if (st->kind == platform::EntryKind::folder || st->kind == platform::EntryKind::link) {
    return std::unexpected(unsafe);
  } else if (st->size == kStarterJson.size() && holds_exact_content(target)) {
    return StarterWrite::unchanged;
  }
  // Two writers of one process may draw the same instant: the second takes a new one.
  auto written =
      platform::write_file_atomically_through(target, starter_temporary(game_folder), kStarterJson);
  for (int retry = 0; retry < kTemporaryRetries && !written && written.error().temporary_taken; ++retry)
    written = platform::write_file_atomically_through(target, starter_temporary(game_folder), kStarterJson);
  if (!written) return std::unexpected(app::CodedError(kStarterWriteFailed));
  // The file is in place; a folder that stopped being trusted meanwhile still refuses the launch.
  if (!folder_trusted_with(game_folder, {std::string(install_config::kStarterFile)}))
    return std::unexpected(unsafe);
  return StarterWrite::written;
}

[[nodiscard]] std::expected<platform::UniqueFd, app::CodedError> hold_starter_json(
    const fs::path& starter_program) {
  const app::CodedError unsafe(kFolderUnsafe);
  const fs::path folder = starter_program.parent_path();
  if (folder.empty() || folder == starter_program) return std::unexpected(unsafe);
  if (!folder_trusted_with(
          folder, {std::string(install_config::kStarterProgram), std::string(install_config::kStarterFile)}))
    return std::unexpected(unsafe);
  // Held open for reading (on Windows shared for reading only, so it stays as it is).
  auto opened = platform::open_folder(folder);
  if (!opened) return std::unexpected(unsafe);
  auto fd = platform::open_file_at(opened->get(), std::string(install_config::kStarterFile),
                                   platform::FileOpen::read);
  if (!fd) return std::unexpected(unsafe);
  const auto held = platform::entry_info(fd->get());
  if (!held || held->kind != platform::EntryKind::file) return std::unexpected(unsafe);
  return std::move(*fd);
}

std::optional<app::CodedError> starter_status(const fs::path& game_folder, const AppliedStarter& applied) {
  const fs::path program = game_folder / platform::utf8_path(install_config::kStarterProgram);
  if (std::holds_alternative<AppliedStarterPin>(applied)) {
    // A bare code ("CORE_GAME_FILE_MISSING", "CORE_GAME_FILE_BLOCKED").
    if (auto problem = install_config::game_file_status(program)) return app::CodedError(*problem);
  } else if (std::holds_alternative<AppliedStarterUnreadable>(applied)) {
    return app::CodedError(kStarterUnavailable);
  }
  if (!is_regular_following_links(program) ||
      !is_regular_following_links(game_folder / platform::utf8_path(install_config::kStarterFile)))
    return app::CodedError(kStarterUnavailable);
  return std::nullopt;
}

app::CodedError starter_error_code(const app::CodedError& error) {
  if (error.code() == launch::kAdapterInvalid) return app::CodedError(kStarterMissing);
  if (error.code() == launch::kAdapterChanged) return app::CodedError(kStarterOutdated);
  return error;
}

std::vector<launch::StarterPin> builtin_starter_pins() {
  std::vector<launch::StarterPin> pins;
  for (const auto& p : platform::launcher_settings().starter_pins)
    pins.push_back({lower_hex(p.sha256), p.size});
  return pins;
}

std::vector<launch::StarterPin> starter_pins(const AppliedStarter& applied) {
  if (const auto* pin = std::get_if<AppliedStarterPin>(&applied))
    return {launch::StarterPin{lower_hex(pin->pin.sha256), pin->pin.size}};
  if (std::holds_alternative<AppliedStarterUnreadable>(applied)) return {};
  return builtin_starter_pins();
}

launch::AdapterTable game_adapter_table(const std::optional<fs::path>& folder,
                                        std::vector<launch::StarterPin> pins) {
  launch::GameAdapter row;
  if (folder) row.program = app::path_text(*folder / platform::utf8_path(install_config::kStarterProgram));
  row.arguments = {"--ticket", "{ticket}", "--device", "{device_id}"};
  row.pins = std::move(pins);
  row.enabled = true;
  row.launch_enabled = true;
  return launch::AdapterTable{{std::string(launch::kGravewindId), std::move(row)}};
}

std::optional<fs::path> adapter_game_folder(const launch::AdapterTable& table) {
  auto it = table.find(launch::kGravewindId);
  if (it == table.end() || !it->second.program) return std::nullopt;
  return platform::utf8_path(*it->second.program).parent_path();
}

}  // namespace qlm::play
