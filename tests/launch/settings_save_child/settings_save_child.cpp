// The child process of the graphics save's kill trials: a save, a restore of the defaults or the
// start's recovery, in the settings folders its environment names (LOCALAPPDATA, APPDATA), to be
// killed at a random moment. It writes one byte to standard output when its work begins and
// another when it is done.
#include <cstdio>
#include <string>

#include "launch/graphics/graphics_settings.hpp"
#include "support/system_roots.hpp"

namespace {

void tell_parent(char byte) {
  std::fputc(byte, stdout);
  std::fflush(stdout);
}

// The change every save trial writes: both settings files and both choice files change.
qlm::launch::Graphics trial_change() {
  qlm::launch::Graphics change;
  change.display_mode = qlm::launch::DisplayMode::windowed;
  change.vsync = true;
  change.frame_rate_limit = 120;
  change.upscaler = qlm::launch::Upscaler::dlss;
  return change;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string mode = argv[1];
  qlm::test::settle_system_roots();
  tell_parent('r');
  int code = 0;
  if (mode == "save") {
    code = qlm::launch::save_graphics_settings(trial_change(), {qlm::launch::Capability::dlss}) ? 0 : 3;
  } else if (mode == "restore") {
    code = qlm::launch::restore_graphics_settings() ? 0 : 3;
  } else if (mode == "recover") {
    code = qlm::launch::finish_graphics_save() ? 0 : 3;
  } else {
    return 2;
  }
  tell_parent('d');
  return code;
}
