#pragma once
// The record of a graphics save in progress, so that a kill leaves the game's settings files and
// the stored choices all as before or all as after: "graphics-save.json" in the
// application-data folder (through the JSON file store), naming the files whose new texts wait,
// written and flushed, in their temporary siblings. It is written once every temporary is there
// and removed once every file is in place; the next start, save or Play finishes the moves when it
// is there and removes the temporaries when it is not.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"
#include "launch/game_settings/settings_files.hpp"

namespace qlm::launch {

inline constexpr std::string_view kSaveRecordFile = "graphics-save.json";

struct SaveRecord {
  std::uint32_t version = 1;
  std::vector<std::string> files;  // the targets, in the order they are moved into place
};

[[nodiscard]] std::expected<void, app::CodedError> write_save_record(
    const std::filesystem::path& folder, const std::vector<GameConfigFile>& files);
[[nodiscard]] std::expected<void, app::CodedError> remove_save_record(const std::filesystem::path& folder);

enum class SaveRecovery : std::uint8_t {
  nothing,   // no record and no temporary
  finished,  // a record: its files were moved into place
  cleared,   // no record: the temporaries of a save cut short were removed
};

// Finishes or clears what a save cut short left. A record names files only among `known` (the
// files a save may write); any other name in it is left alone. A move that fails keeps the
// record for the next try and answers the failure.
[[nodiscard]] std::expected<SaveRecovery, app::CodedError> finish_interrupted_save(
    const std::filesystem::path& folder, const std::vector<GameConfigFile>& known);

}  // namespace qlm::launch

template <>
struct qlm::app::RecordForm<qlm::launch::SaveRecord> {
  using T = qlm::launch::SaveRecord;
  static constexpr std::string_view name = "SaveRecord";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("version", &T::version), field("files", &T::files)};
};
