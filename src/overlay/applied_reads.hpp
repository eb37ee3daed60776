#pragma once
// The reads of "applied.json" that its users share. A record belongs to one game folder: it is
// taken only when its `folder` text equals the asked folder's text byte for byte (letter case and
// trailing separators count), the folder's path turned into text as the commit wrote it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/json_file_store.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/release_records.hpp"

namespace qlm::overlay {

// The folder as it is written into `folder`: its path in its one form as text, bytes that are not
// UTF-8 as U+FFFD.
std::string applied_folder_text(const std::filesystem::path& game_folder);

// The record of that folder; none when missing, unreadable or for another folder.
std::optional<Applied> read_applied_for_folder(const app::JsonFileStore& state,
                                               const std::filesystem::path& game_folder);

// What the play flow asks of the record: the starter program's digest and size.
struct StarterEntry {
  std::string sha256;
  std::uint64_t size = 0;
};
struct NoAppliedRecord {};  // nothing applied to that folder
struct NoStarterEntry {};   // a record (or an unreadable one) without a "STARTER" file
using StarterLookup = std::variant<StarterEntry, NoAppliedRecord, NoStarterEntry>;
StarterLookup read_applied_record(const app::JsonFileStore& state, const std::filesystem::path& game_folder);

// Whether the applied record is the channel's verified release (channel, sequence, content).
bool release_matches_applied(const Release& release, const Applied& applied);

// The applied release's version text when it is 1 to 64 of A-Z, a-z, 0-9, "+", ".", "_", "-".
std::optional<std::string> installed_overlay_version(const Applied& applied);

}  // namespace qlm::overlay
