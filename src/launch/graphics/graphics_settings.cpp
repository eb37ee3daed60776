/*
 * Gathers the graphics view from the config files, the display and the adapters, and carries out
 * saves and restores of the same files. Both writers follow one order: take the permit, find the
 * config files, finish a save that was cut short, plan the stored choices, then hand config files
 * and choices to a single write call. Each step returns its error at once, so a failure before
 * that last call leaves the new values unwritten. Reading takes no permit and finishes nothing, so
 * a view may be outdated by the time a save arrives; the save therefore reads and checks again.
 */
#include "launch/graphics/graphics_settings.hpp"

#include "app/app_data_dir.hpp"
#include "app/game_hooks.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "launch/game_settings/save_record.hpp"
#include "launch/game_settings/settings_changes.hpp"
#include "launch/game_settings/user_settings.hpp"
#include "launch/graphics/display_choice.hpp"
#include "launch/graphics/display_modes.hpp"
#include "launch/graphics/gpu_choice.hpp"
#include "platform/utf8_path.hpp"
#include "servers/change_gate.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

app::CodedError coded(std::string_view code) { return app::CodedError{code}; }

[[nodiscard]] std::expected<ConfigFiles, app::CodedError> config_files() {
  auto files = game_config_files();
  if (!files) return std::unexpected(settings_failure("LOCALAPPDATA is not set"));
  return *files;
}

// The running checks and the one gate of launch preparation, which every save and restore holds
// before it touches a file, so none overlaps a launch, a server change or another writer.
[[nodiscard]] std::expected<servers::ChangeGate::Permit, app::CodedError> enter_writer() {
  if (app::game_is_running()) return std::unexpected(coded(kVideoRunning));
  auto permit = servers::change_gate().try_acquire();
  if (!permit) return std::unexpected(coded("CORE_LAUNCH_ALREADY_PREPARING"));
  // The game may have started between the first check and the permit, so it is asked again with
  // the permit held. A busy gate is reported with its own code, apart from a running game.
  if (app::game_is_running()) return std::unexpected(coded(kVideoRunning));
  return std::move(*permit);
}

}  // namespace

[[nodiscard]] std::expected<GameSettingsView, app::CodedError> read_graphics_view(
    const CapabilityList& capabilities) {
  auto files = config_files();
  if (!files) return std::unexpected(files.error());
  auto read = read_graphics_files((*files)[0], (*files)[1]);
  if (!read) return std::unexpected(read.error());
  GameSettingsView view;
  view.values = read->values;
  view.file_found = read->file_found;
  const auto desktop = desktop_resolution();
  // desktop_resolution is not limited, so the size is brought into range before the defaults shown
  // in the view are built from it.
  const auto limited = limit_resolution(desktop.width, desktop.height);
  view.defaults = default_graphics(limited.width, limited.height);
  view.resolutions = list_display_modes();
  const auto adapters = display_adapter_names();
  view.gpu = choose_gpu_name(adapters.primary, adapters.listed);
  // A snapshot for display only; a save does not rely on it and asks again in enter_writer.
  view.running = app::game_is_running();
  for (auto c : capabilities) view.capabilities.emplace_back(capability_name(c));
  return view;
}

[[nodiscard]] std::expected<void, app::CodedError> save_graphics_settings(
    const Graphics& change, const CapabilityList& capabilities) {
  auto permit = enter_writer();
  if (!permit) return std::unexpected(permit.error());
  auto files = config_files();
  if (!files) return std::unexpected(files.error());
  // Must come before the read below: finishing an old save can change these files, and the new
  // change would otherwise be checked against values that no longer hold.
  if (auto finished = finish_graphics_save(); !finished) return finished;
  auto current = read_graphics_files((*files)[0], (*files)[1]);
  if (!current) return std::unexpected(current.error());
  // The change is checked against the values just read and the modes listed now, not against those
  // the view showed earlier.
  if (!check_graphics_change(change, current->values, list_display_modes(), capabilities))
    return std::unexpected(coded(kVideoInvalid));
  const Graphics to_write = derive_graphics_change(change, current->values, capabilities);
  // Three cases: no upscaler in the derived change leaves this empty, dlss gives true and another
  // upscaler gives false. It is taken from to_write, so an upscaler set by the derivation counts
  // too, while the display mode below comes from the change as it was asked.
  std::optional<bool> dlss;
  if (to_write.upscaler) dlss = *to_write.upscaler == Upscaler::dlss;
  auto plan = prepare_choice_save(change.display_mode, dlss);
  if (!plan) return std::unexpected(plan.error());
  auto choices = choice_writes(*plan);
  if (!choices) return std::unexpected(choices.error());
  // Config values and stored choices go into the same call, which keeps them together; writing the
  // choices on their own would let one change without the other.
  auto written = write_graphics_files(*files, to_write, std::move(*choices));
  if (!written) return std::unexpected(written.error());
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> restore_graphics_settings() {
  auto permit = enter_writer();
  if (!permit) return std::unexpected(permit.error());
  auto files = config_files();
  if (!files) return std::unexpected(files.error());
  if (auto finished = finish_graphics_save(); !finished) return finished;
  // No display mode is passed, and the DLSS choice is explicitly false rather than empty. Unlike a
  // save, a restore needs no current values, as there is no change to check or derive.
  auto plan = prepare_choice_save(std::nullopt, false);
  if (!plan) return std::unexpected(plan.error());
  auto choices = choice_writes(*plan);
  if (!choices) return std::unexpected(choices.error());
  const auto desktop = desktop_resolution();
  auto written = restore_graphics_files(*files, desktop.width, desktop.height, std::move(*choices));
  if (!written) return std::unexpected(written.error());
  return {};
}

// Builds the list of files that an interrupted save may concern and passes it on with the folder
// of the save record. Takes no permit itself: the save and the restore call it with theirs held,
// and taking the gate again here would collide with them.
[[nodiscard]] std::expected<void, app::CodedError> finish_graphics_save() {
  auto folder = app::app_data_dir();
  if (!folder) return std::unexpected(settings_failure("no application-data folder for the save record"));
  std::vector<GameConfigFile> known;
  // Without the config files the list still holds the choice files, so this alone is no error
  // here.
  if (auto files = game_config_files()) known.assign(files->begin(), files->end());
  for (auto& f : choice_files()) known.push_back(std::move(f));
  // The stored choices' temporaries of the writer before this one: never moved into place.
  for (const auto& f : choice_files()) {
    std::error_code ec;
    // The suffix is added to the whole file name: a choice file "a.json" has the temporary
    // "a.json.tmp" beside it.
    const auto old = f.path.parent_path() / platform::utf8_path(app::path_text(f.path.filename()) + ".tmp");
    // symlink_status looks at the entry itself, so a link of that name is left alone. A failed
    // removal is ignored and does not keep the save from being finished.
    if (fs::is_regular_file(fs::symlink_status(old, ec))) fs::remove(old, ec);
  }
  auto finished = finish_interrupted_save(*folder, known);
  if (!finished) return std::unexpected(finished.error());
  return {};
}

void finish_graphics_save_at_start() {
  // The permit stays in scope until the function returns, so it covers the whole finishing step. A
  // failure is only logged, and the start goes on.
  auto permit = servers::change_gate().try_acquire();
  if (!permit) return;  // the next save or Play finishes it
  if (!finish_graphics_save()) app::launcher_log("graphics: a save cut short could not be finished yet");
}

}  // namespace qlm::launch
