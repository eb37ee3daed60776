/*
 * Loads, changes and saves the set of remembered choices. The file is read once when a
 * LibraryState is built; after that the set in memory leads, and each real change writes the whole
 * set out again. The functions that take a LibraryChoices do no locking themselves, so callers
 * sharing a LibraryState go through with_choices.
 */
#include "game_modules/library_state.hpp"

#include <system_error>
#include <vector>

#include "app/app_data_dir.hpp"
#include "app/record_codec.hpp"
#include "platform/data_folders.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::game_modules {

namespace {

constexpr std::uintmax_t max_choices_file_bytes = 65'536;

struct ChoicesFile {
  std::vector<std::string> fresh;  // the key is "new"
};

}  // namespace
}  // namespace qlm::game_modules

template <>
struct qlm::app::RecordForm<qlm::game_modules::ChoicesFile> {
  static constexpr std::string_view name = "RecordFile";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{defaulted("new", &qlm::game_modules::ChoicesFile::fresh)};
};

namespace qlm::game_modules {

namespace {

// Account "a1" and game "gravewind" give "a1|gravewind". These keys are stored in the file, so
// another order or separator would orphan the saved ones.
std::string key_of(std::string_view account_id, std::string_view game_id) {
  std::string key(account_id);
  key += '|';
  key += game_id;
  return key;
}

void write_back(const LibraryChoices& choices) {
  if (!choices.folder) return;
  // Keys that cannot be encoded leave the existing file as it is.
  if (auto text = serialize_library_choices(choices.keys)) {
    (void)choices.folder->write_bytes(library_choices_file, *text);
  }
}

}  // namespace

LibraryChoices read_library_choices(std::optional<std::filesystem::path> folder) {
  LibraryChoices choices;
  if (!folder) return choices;
  // Set before the file is examined, so a missing or malformed file still leaves a place for later
  // writes.
  choices.folder.emplace(*folder);
  std::error_code ec;
  const auto size = std::filesystem::file_size(*folder / platform::utf8_path(library_choices_file), ec);
  // A missing file reports through ec, and the size is tested first so that an over-long file is
  // not loaded.
  if (ec || size > max_choices_file_bytes) return choices;
  auto bytes = choices.folder->read_bytes(library_choices_file);
  if (!bytes || !*bytes) return choices;
  auto file = app::decode_json<ChoicesFile>(**bytes);
  if (!file) return choices;
  // The cut comes before the set removes duplicates, so repeated texts use up places among the
  // 256.
  if (file->fresh.size() > max_library_choices) file->fresh.resize(max_library_choices);
  choices.keys.insert(file->fresh.begin(), file->fresh.end());
  return choices;
}

std::optional<std::string> serialize_library_choices(const std::set<std::string>& keys) {
  auto text = app::encode_json(ChoicesFile{{keys.begin(), keys.end()}});
  if (!text) return std::nullopt;
  return std::move(*text);
}

void remember_new_account_choice(LibraryChoices& choices, std::string_view account_id,
                                 std::string_view game_id) {
  std::string key = key_of(account_id, game_id);
  // At 256 keys a further one is ignored rather than pushing out an older one; forgetting a key
  // makes room again.
  if (choices.keys.size() >= max_library_choices && !choices.keys.contains(key)) return;
  // A key already present changes nothing, so the file is not rewritten.
  if (!choices.keys.insert(std::move(key)).second) return;
  write_back(choices);
}

void forget_new_account_choice(LibraryChoices& choices, std::string_view account_id,
                               std::string_view game_id) {
  if (choices.keys.erase(key_of(account_id, game_id)) == 0) return;
  write_back(choices);
}

std::shared_ptr<LibraryState> new_library_state() {
  std::optional<std::filesystem::path> folder;
  // Without a roaming folder the optional stays empty, which selects the memory-only mode.
  if (auto roaming = platform::roaming_data_dir())
    folder = *roaming / platform::utf8_path(app::kApplicationIdentifier);
  return std::make_shared<LibraryState>(std::move(folder));
}

}  // namespace qlm::game_modules
