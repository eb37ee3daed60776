#pragma once
// The per-file rules that the apply and both planning steps of the update job share: whether a
// release file is left out (the upscaler group without DLSS and with no file there), already
// right, or must be replaced from its staged copy.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "overlay/apply_types.hpp"
#include "overlay/release_records.hpp"

namespace qlm::overlay {

enum class FileState { LeftOut, Unchanged, Changed };

struct FileDecision {
  std::filesystem::path path;  // the file's place in the game folder
  FileState state = FileState::Changed;
  std::optional<std::string> current;  // what the file holds now (lower-case hex)
};

// UnsafePath when the path is refused or a link lies on the way.
[[nodiscard]] std::expected<FileDecision, ApplyError> decide_release_file(const ApplyContext& context,
                                                                          const PlanFile& file,
                                                                          bool dlss_chosen);

// The game-folder path of a relative overlay path with no link on the way; UnsafePath otherwise.
[[nodiscard]] std::expected<std::filesystem::path, ApplyError> safe_game_path(const ApplyContext& context,
                                                                              std::string_view relative);

// The files the update job must download, in release order.
[[nodiscard]] std::expected<std::vector<PlanFile>, ApplyError> files_to_download(const ApplyContext& context,
                                                                                 const Release& release,
                                                                                 bool dlss_chosen);

// The bytes of the release's files that exist now (for the free-space estimate).
std::uint64_t existing_release_bytes(const ApplyContext& context, const Release& release, bool dlss_chosen);

}  // namespace qlm::overlay
