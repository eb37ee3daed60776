#include "overlay/release_file_rules.hpp"

#include "files/file_digests.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "platform/file_at.hpp"

namespace qlm::overlay {

[[nodiscard]] std::expected<std::filesystem::path, ApplyError> safe_game_path(const ApplyContext& context,
                                                                              std::string_view relative) {
  auto path = files::checked_game_file_path(context.game_folder, relative);
  if (!path) return std::unexpected(ApplyError::UnsafePath);
  if (files::check_no_links(context.game_folder, relative) != files::LinkCheck::Clear)
    return std::unexpected(ApplyError::UnsafePath);
  return std::move(*path);
}

[[nodiscard]] std::expected<FileDecision, ApplyError> decide_release_file(const ApplyContext& context,
                                                                          const PlanFile& file,
                                                                          bool dlss_chosen) {
  auto path = safe_game_path(context, file.path);
  if (!path) return std::unexpected(path.error());
  FileDecision out;
  out.path = std::move(*path);
  const files::FileProbe probe = files::probe_file(out.path);
  out.current = probe.sha256;
  if (file.group == "dlss" && !dlss_chosen && !files::file_present(out.path)) {
    out.state = FileState::LeftOut;
  } else if (probe.sha256 && *probe.sha256 == file.sha256 && probe.trusted) {
    out.state = FileState::Unchanged;
  } else {
    // The right content in a file we cannot trust (a second hard link, a foreign writer) is
    // replaced all the same.
    out.state = FileState::Changed;
  }
  return out;
}

[[nodiscard]] std::expected<std::vector<PlanFile>, ApplyError> files_to_download(const ApplyContext& context,
                                                                                 const Release& release,
                                                                                 bool dlss_chosen) {
  std::vector<PlanFile> out;
  for (const auto& file : release.files) {
    auto decision = decide_release_file(context, file, dlss_chosen);
    if (!decision) return std::unexpected(decision.error());
    if (decision->state == FileState::Changed) out.push_back(file);
  }
  return out;
}

std::uint64_t existing_release_bytes(const ApplyContext& context, const Release& release, bool dlss_chosen) {
  std::uint64_t total = 0;
  for (const auto& file : release.files) {
    if (file.group == "dlss" && !dlss_chosen) continue;
    auto path = files::checked_game_file_path(context.game_folder, file.path);
    if (!path) continue;
    // A link or a folder counts nothing.
    const auto info = platform::entry_info(*path);
    if (!info || info->kind == platform::EntryKind::link || info->kind == platform::EntryKind::folder)
      continue;
    total += info->size;
  }
  return total;
}

}  // namespace qlm::overlay
