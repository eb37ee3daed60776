#include "overlay/release_files.hpp"

#include <algorithm>
#include <limits>

#include "app/json_record_file.hpp"
#include "overlay/game_path_case.hpp"
#include "overlay/state_folder.hpp"

namespace qlm::overlay {

std::vector<PlanFile> release_plan_files(std::span<const feed::OverlayFile> files) {
  std::vector<PlanFile> out;
  out.reserve(files.size());
  for (const auto& f : files) {
    PlanFile p;
    p.path = f.path;
    p.role = std::string(feed::file_role_text(f.role));
    p.group = f.dlss ? "dlss" : "base";
    p.size = f.size;
    p.sha256 = feed::hex_lower(f.digest);
    if (f.blocks) p.blocks = feed::digests_to_hex(*f.blocks);
    out.push_back(std::move(p));
  }
  return out;
}

files::WantedFile wanted_file(const PlanFile& file) {
  return files::WantedFile{file.path, file.size, file.sha256, file.blocks};
}

std::vector<std::string> release_capability_names(const feed::OverlayPayload& payload) {
  std::vector<std::string> names;
  if (!payload.capabilities) return names;
  for (const auto& name : *payload.capabilities)
    if (feed::capability_code(name) != 255) names.push_back(name);
  // Each known name is its code's spelling, so ordering by code and dropping repeats is enough.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return feed::capability_code(a) < feed::capability_code(b);
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Release release_from_verified(const feed::VerifiedOverlay& overlay, const feed::VerifiedGuard& guard) {
  const auto& payload = overlay.payload;
  Release r;
  r.version = 1;
  r.channel = std::string(feed::channel_name(payload.channel));
  r.sequence = payload.sequence;
  r.minimum_sequence = payload.minimum_sequence;
  r.release_version = payload.version;
  r.content_digest = feed::hex_lower(overlay.content_digest);
  r.guard_sha256 = feed::hex_lower(payload.guard_digest);
  r.guard_size = payload.guard_size;
  r.issued_at = payload.issued_at;
  r.expires_at = payload.expires_at;
  r.guard_expires_at = guard.expires_at;
  r.files = release_plan_files(payload.files);
  r.informational = static_cast<std::uint32_t>(
      std::min<std::size_t>(guard.unmapped.size(), std::numeric_limits<std::uint32_t>::max()));
  r.capabilities = release_capability_names(payload);
  return r;
}

FloorRecord floor_of(const Release& release) {
  return FloorRecord{1,
                     1,
                     release.sequence,
                     release.content_digest,
                     release.guard_sha256,
                     release.guard_size,
                     release.issued_at};
}

Staged staged_of(const Release& release) {
  return Staged{1, release.channel, release.sequence, release.content_digest};
}

std::vector<const PlanFile*> release_dlss_files(const Release& release) {
  std::vector<const PlanFile*> out;
  for (const auto& f : release.files)
    if (f.group == "dlss") out.push_back(&f);
  return out;
}

const PlanFile* find_plan_entry(const Release& release, std::string_view path) {
  for (const auto& f : release.files)
    if (same_game_path(f.path, path)) return &f;
  return nullptr;
}

std::optional<Release> read_latest_release(const app::JsonFileStore& state, feed::ChannelCode channel) {
  const std::string name = latest_release_file(channel);
  if (name.empty()) return std::nullopt;
  auto read = app::read_json_file<Release>(state, name);
  if (!read) return std::nullopt;
  return std::move(*read);
}

}  // namespace qlm::overlay
