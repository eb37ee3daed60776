#include "overlay/applied_reads.hpp"

#include <algorithm>

#include "app/json_record_file.hpp"
#include "app/path_text.hpp"
#include "overlay/state_folder.hpp"
#include "platform/folder_path.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::overlay {

std::string applied_folder_text(const std::filesystem::path& game_folder) {
  return app::path_text(platform::normal_folder_path(game_folder));
}

namespace {

// The record is this folder's: the same folder text, both in their one form.
bool record_of(const Applied& applied, const std::filesystem::path& game_folder) {
  return applied_folder_text(platform::utf8_path(applied.folder)) == applied_folder_text(game_folder);
}

}  // namespace

std::optional<Applied> read_applied_for_folder(const app::JsonFileStore& state,
                                               const std::filesystem::path& game_folder) {
  auto read = app::read_json_file<Applied>(state, kAppliedFile);
  if (!read || !*read || !record_of(**read, game_folder)) return std::nullopt;
  return std::move(**read);
}

StarterLookup read_applied_record(const app::JsonFileStore& state, const std::filesystem::path& game_folder) {
  auto read = app::read_json_file<Applied>(state, kAppliedFile);
  // An unreadable record says as little about a starter as a record without one.
  if (!read) return NoStarterEntry{};
  if (!*read || !record_of(**read, game_folder)) return NoAppliedRecord{};
  for (const auto& f : (*read)->files)
    if (f.role == "STARTER") return StarterEntry{f.sha256, f.size};
  return NoStarterEntry{};
}

bool release_matches_applied(const Release& release, const Applied& applied) {
  return release.channel == applied.channel && release.sequence == applied.sequence &&
         release.content_digest == applied.content_digest;
}

std::optional<std::string> installed_overlay_version(const Applied& applied) {
  const std::string& v = applied.release_version;
  if (v.empty() || v.size() > 64) return std::nullopt;
  const bool ok = std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '.' || c == '_' || c == '-';
  });
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace qlm::overlay
