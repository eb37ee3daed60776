/*
 * Loads and saves the small JSON records of the player's display mode and DLSS choice. Loading
 * folds every problem into "no choice", whereas saving reports failures through settings_failure.
 * A choice can be saved alone, by an atomic write, or together with the settings files:
 * prepare_choice_save fixes paths and values first, then choice_writes turns that plan into
 * entries for a write set. Building those entries reads the current files but writes nothing.
 */
#include "launch/graphics/display_choice.hpp"

#include "app/app_data_dir.hpp"
#include "app/path_text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> choice_path(std::string_view name) {
  auto dir = app::app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / platform::utf8_path(name);
}

// The file's bytes when it is a plain file of at most 4 KiB; a link is never followed.
std::optional<std::string> read_small_file(const fs::path& path) {
  auto bytes = platform::read_plain_file(path, kChoiceFileMaxBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Gives a record only when the file can be read, decodes as R and carries version 1; a record with
// version 2 counts as no choice.
template <class R>
std::optional<R> load_choice(const fs::path& path) {
  auto bytes = read_small_file(path);
  if (!bytes) return std::nullopt;
  auto record = app::decode_json<R>(*bytes);
  if (!record || record->version != 1) return std::nullopt;
  return *record;
}

// Encodes the record before any file is touched, so an encoding failure leaves the stored choice
// as it was.
template <class R>
[[nodiscard]] std::expected<std::string, app::CodedError> choice_text(const fs::path& path, const R& record) {
  auto text = app::encode_json(record, app::Layout::indented);
  if (!text) return std::unexpected(settings_failure(app::path_text(path) + ": " + text.error().message));
  return std::move(*text);
}

template <class R>
[[nodiscard]] ChoiceResult save_choice(const fs::path& path, const R& record) {
  auto text = choice_text(path, record);
  if (!text) return std::unexpected(text.error());
  if (auto w = platform::write_file_atomically(path, *text); !w) {
    return std::unexpected(settings_failure(app::path_text(path) + ": " + w.error()));
  }
  return {};
}

// The write of a choice file in a save's write set; what stands there now is put back when a
// later file fails (a file that is no choice record, or none, is removed again: it read as none).
template <class R>
[[nodiscard]] std::expected<SettingsWrite, app::CodedError> choice_write(const fs::path& path,
                                                                         const R& record) {
  auto text = choice_text(path, record);
  if (!text) return std::unexpected(text.error());
  // The choice file takes the shape of a settings file with its own folder as root, which lets
  // read_settings_text fetch the earlier state.
  const GameConfigFile file = choice_file(path);
  auto current = read_settings_text(file);
  if (!current) {
    // A link or a folder at the name is refused by the write itself; anything else reads as none.
    current = std::optional<SettingsText>();
  }
  // The last member carries the earlier text, or none, for putting the file back.
  return SettingsWrite{file, std::move(*text), TextEncoding::utf8, std::move(*current)};
}

}  // namespace

std::optional<fs::path> video_choice_path() { return choice_path(kVideoChoiceFile); }
std::optional<fs::path> dlss_choice_path() { return choice_path(kDlssChoiceFile); }

std::optional<DisplayMode> load_display_choice(const fs::path& path) {
  auto c = load_choice<DisplayChoice>(path);
  if (!c) return std::nullopt;
  return c->display_mode;
}

// A missing or unreadable choice and a stored false give the same answer here.
bool load_dlss_choice(const fs::path& path) {
  auto c = load_choice<DlssChoice>(path);
  return c && c->dlss;
}

DisplayMode read_display_choice() {
  auto path = video_choice_path();
  if (!path) return DisplayMode::borderless;
  return load_display_choice(*path).value_or(DisplayMode::borderless);
}

// The 1 is the version load_choice insists on; the two must change together or a saved choice
// would no longer load.
[[nodiscard]] ChoiceResult save_display_choice(const fs::path& path, DisplayMode mode) {
  return save_choice(path, DisplayChoice{1, mode});
}

[[nodiscard]] ChoiceResult save_dlss_choice(const fs::path& path, bool dlss) {
  return save_choice(path, DlssChoice{1, dlss});
}

[[nodiscard]] ChoiceResult remove_choice_file(const fs::path& path) {
  std::error_code ec;
  // fs::remove returns false without an error when the file does not exist, so removing an absent
  // choice succeeds.
  if (fs::remove(path, ec) || !ec) return {};
  return std::unexpected(settings_failure(app::path_text(path) + ": " + ec.message()));
}

GameConfigFile choice_file(const fs::path& path) { return GameConfigFile{path.parent_path(), path}; }

// An argument left empty leaves its part of the plan empty, and that choice file is not touched.
// False for DLSS is a value to be saved, not an absent one.
[[nodiscard]] std::expected<ChoiceSave, app::CodedError> prepare_choice_save(std::optional<DisplayMode> mode,
                                                                             std::optional<bool> dlss) {
  ChoiceSave plan;
  if (mode) {
    auto path = video_choice_path();
    // One unresolved path fails the whole plan, so a save cannot go ahead with only half of the
    // choices.
    if (!path) return std::unexpected(app::CodedError{kSettingsFailed});
    plan.video = ChoiceSave::Video{*path, *mode};
  }
  if (dlss) {
    auto path = dlss_choice_path();
    if (!path) return std::unexpected(app::CodedError{kSettingsFailed});
    plan.dlss = ChoiceSave::Dlss{*path, *dlss};
  }
  return plan;
}

// The display mode comes before DLSS in the set, and an empty plan gives an empty set. An error on
// either entry drops the set, with no file changed so far.
[[nodiscard]] std::expected<WriteSet, app::CodedError> choice_writes(const ChoiceSave& plan) {
  WriteSet set;
  if (plan.video) {
    auto w = choice_write(plan.video->path, DisplayChoice{1, plan.video->next});
    if (!w) return std::unexpected(w.error());
    set.push_back(std::move(*w));
  }
  if (plan.dlss) {
    auto w = choice_write(plan.dlss->path, DlssChoice{1, plan.dlss->next});
    if (!w) return std::unexpected(w.error());
    set.push_back(std::move(*w));
  }
  return set;
}

std::vector<GameConfigFile> choice_files() {
  std::vector<GameConfigFile> out;
  // Each path is looked up separately, and one that does not resolve is left out.
  for (const auto& path : {video_choice_path(), dlss_choice_path()})
    if (path) out.push_back(choice_file(*path));
  return out;
}

}  // namespace qlm::launch
