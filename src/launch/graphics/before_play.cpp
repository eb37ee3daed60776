/*
 * Brings the game's files in line with the player's stored choices just before a launch. Both
 * functions turn failures into log lines and return normally, so the launch goes on with whatever
 * the files then hold.
 */
#include "launch/graphics/before_play.hpp"

#include "app/log_writer.hpp"
#include "launch/game_settings/options_settings.hpp"
#include "launch/game_settings/user_settings.hpp"
#include "launch/graphics/display_choice.hpp"
#include "launch/graphics/graphics_settings.hpp"

namespace qlm::launch {

void apply_display_mode_before_play() {
  // A save a kill cut short is finished first, so the game starts with what the screen showed.
  if (!finish_graphics_save()) app::launcher_log("play: a graphics save cut short could not be finished");
  auto path = video_choice_path();
  if (!path) return;
  // Without a readable stored choice the game's own display mode stays as it is.
  auto mode = load_display_choice(*path);
  if (!mode) return;
  auto file = game_config_paths(ConfigKind::game_user_settings);
  if (!file) {
    app::launcher_log("play: display mode not written, launching anyway");
    return;
  }
  // The result has three outcomes: an error, true for a file written, and false for a file that
  // already matched, which logs nothing.
  auto written = write_display_mode_ini(*file, display_mode_digit(*mode));
  if (!written)
    app::launcher_log("play: display mode not written, launching anyway");
  else if (*written)
    app::launcher_log("play: display mode written");
}

void apply_graphics_api_before_play(const CapabilityList& capabilities) {
  auto files = game_config_files();
  if (!files) {
    (void)settings_failure("LOCALAPPDATA is not set");
    app::launcher_log("play: graphics API not written, launching anyway");
    return;
  }
  // Success can also hold no value, and then nothing is logged.
  auto rhi = sync_engine_rhi(*files, capabilities);
  if (!rhi)
    app::launcher_log("play: graphics API not written, launching anyway");
  else if (*rhi)
    app::launcher_log("play: graphics API " + std::string(text_form(**rhi)));
}

}  // namespace qlm::launch
