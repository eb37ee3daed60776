#pragma once
// The bodies of the three graphics commands: read the graphics view, save a change, restore the
// game's defaults. The save and the restore change the game's settings files and the stored
// choices together or not at all, and refuse while the game runs or a launch is being prepared.
// Blocking: they run on the blocking pool.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/coded_error.hpp"
#include "launch/game_settings/capability.hpp"
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::string_view kVideoRunning = "CORE_GAME_VIDEO_RUNNING";
inline constexpr std::string_view kVideoInvalid = "CORE_GAME_VIDEO_INVALID";

struct GameSettingsView {
  Graphics values;
  Graphics defaults;
  bool file_found = false;
  std::vector<Resolution> resolutions;
  std::optional<std::string> gpu;
  std::vector<std::string> capabilities;
  bool running = false;
};

[[nodiscard]] std::expected<GameSettingsView, app::CodedError> read_graphics_view(
    const CapabilityList& capabilities);
[[nodiscard]] std::expected<void, app::CodedError> save_graphics_settings(const Graphics& change,
                                                                          const CapabilityList& capabilities);
[[nodiscard]] std::expected<void, app::CodedError> restore_graphics_settings();
// Finishes a save or restore that a kill cut short, or removes its temporaries (the caller holds
// the writers' gate): before every save, restore and Play.
[[nodiscard]] std::expected<void, app::CodedError> finish_graphics_save();
// The same at the launcher's start, when the gate is free (else the next save or Play does it).
void finish_graphics_save_at_start();

}  // namespace qlm::launch

template <>
struct qlm::app::RecordForm<qlm::launch::GameSettingsView> {
  using T = qlm::launch::GameSettingsView;
  static constexpr std::string_view name = "GameSettingsView";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("values", &T::values),
      field("defaults", &T::defaults),
      field("fileFound", &T::file_found),
      field("resolutions", &T::resolutions),
      field("gpu", &T::gpu),
      field("capabilities", &T::capabilities),
      field("running", &T::running),
  };
};
