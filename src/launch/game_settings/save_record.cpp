#include "launch/game_settings/save_record.hpp"

#include <algorithm>

#include "app/json_file_store.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

app::CodedError record_failure(const fs::path& folder, const app::StoreError& e) {
  return settings_failure(app::path_text(folder / platform::utf8_path(kSaveRecordFile)) + ": " + e.message);
}

}  // namespace

[[nodiscard]] std::expected<void, app::CodedError> write_save_record(
    const fs::path& folder, const std::vector<GameConfigFile>& files) {
  SaveRecord record;
  for (const auto& f : files) record.files.push_back(platform::path_utf8(f.path));
  if (auto w = app::write_json_file(app::JsonFileStore(folder), kSaveRecordFile, record); !w)
    return std::unexpected(record_failure(folder, w.error()));
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> remove_save_record(const fs::path& folder) {
  if (auto r = app::remove_json_file(app::JsonFileStore(folder), kSaveRecordFile); !r)
    return std::unexpected(record_failure(folder, r.error()));
  return {};
}

[[nodiscard]] std::expected<SaveRecovery, app::CodedError> finish_interrupted_save(
    const fs::path& folder, const std::vector<GameConfigFile>& known) {
  const app::JsonFileStore store(folder);
  // No save runs now (the caller holds the writers' gate): a cut write of the record is litter.
  store.clear_temporaries(kSaveRecordFile);
  auto read = app::read_json_file<SaveRecord>(store, kSaveRecordFile);
  if (!read && read.error() == app::StoreError::io)
    return std::unexpected(record_failure(folder, read.error()));
  // The record is written whole or not at all; one that is not the record names nothing to finish.
  const bool record = read && *read && (*read)->version == 1;
  if (record) {
    for (const auto& name : (*read)->files) {
      const auto file = std::find_if(known.begin(), known.end(), [&](const GameConfigFile& k) {
        return platform::path_utf8(k.path) == name;
      });
      if (file == known.end()) {
        app::launcher_log("graphics: the save record names a file that is not a settings file; left alone");
        continue;
      }
      // A temporary already moved is gone: that file is in place. What is not a plain file is
      // removed, not moved, and the record stays for the next try.
      if (!staged_text_exists(*file)) continue;
      if (auto placed = place_staged_text(*file); !placed) return std::unexpected(placed.error());
    }
  }
  bool cleared = false;
  for (const auto& file : known) {
    if (!staged_text_exists(file)) continue;
    cleared = true;
    // One that cannot go (a folder with something in it) moves nothing; the save that needs its
    // name says so.
    if (!discard_staged_text(file)) app::launcher_log("graphics: a temporary of a save cut short stays");
  }
  if (!(read && !*read))
    if (auto gone = remove_save_record(folder); !gone) return std::unexpected(gone.error());
  if (record) {
    app::launcher_log("graphics: a save cut short was finished");
    return SaveRecovery::finished;
  }
  if (!cleared) return SaveRecovery::nothing;
  app::launcher_log("graphics: the temporaries of a save cut short were removed");
  return SaveRecovery::cleared;
}

}  // namespace qlm::launch
