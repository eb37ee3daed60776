/*
 * Checks a graphics change, fills in the values it implies, and turns it into new texts for the
 * game's settings files that reach the disk as one set. The check and the derivation work only on
 * the values passed in; the writers read the files concerned, build a WriteSet of the texts that
 * differ and hand it to commit_settings_writes. That function stages the texts, writes the save
 * record, moves the temporaries into place and removes the record, in that order. Entries carry
 * the text read beforehand, so the returned set is also what undo_settings_writes needs.
 */
#include "launch/game_settings/settings_changes.hpp"

#include <algorithm>

#include "app/app_data_dir.hpp"
#include "app/log_writer.hpp"
#include "launch/game_settings/ini_text.hpp"
#include "launch/game_settings/options_settings.hpp"
#include "launch/game_settings/save_record.hpp"
#include "launch/game_settings/user_settings.hpp"

namespace qlm::launch {
namespace {

// Both ends count as inside: with 20 and 500, the values 20 and 500 pass and 19 and 501 do not.
bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// There are three outcomes: an error, an empty optional when the file does not exist, or the
// decoded text. Test for the error before looking at the optional.
[[nodiscard]] std::expected<std::optional<SettingsText>, app::CodedError> read(const GameConfigFile& f) {
  return read_settings_text(f);
}

// Adds the write when the file is missing or its text changes.
void add_write(WriteSet& set, const GameConfigFile& file, const std::optional<SettingsText>& current,
               std::string text, TextEncoding new_file_encoding) {
  // The comparison is on decoded text, so encoding plays no part. A missing file gets an entry
  // even when its new text is empty.
  if (current && current->text == text) return;
  // An existing file keeps the encoding it was read with; new_file_encoding counts only for a file
  // that is created. The last member is what a rollback writes back, and stays empty for a new
  // file.
  set.push_back({file, std::move(text), current ? current->encoding : new_file_encoding, current});
}

// The answer when putting files back has failed too, so the set may be part new and part old.
app::CodedError partial() { return app::CodedError{kVideoPartial}; }

}  // namespace

// The sides are limited separately, so the proportions can change: 640x480 becomes 800x600, and
// 10000x4000 becomes 7680x4000.
Resolution limit_resolution(std::uint32_t width, std::uint32_t height) {
  return {std::clamp<std::uint32_t>(width, 800, 7680), std::clamp<std::uint32_t>(height, 600, 4320)};
}

// Unset fields pass, and the first broken rule answers false. The current values matter only for
// the resolution; the other rules look at the change and the capabilities alone.
bool check_graphics_change(const Graphics& c, const Graphics& current, const std::vector<Resolution>& modes,
                           const CapabilityList& caps) {
  auto has = [&](Capability x) { return has_capability(caps, x); };
  if (c.resolution) {
    const auto& r = *c.resolution;
    if (!in_range(r.width, 800, 7680) || !in_range(r.height, 600, 4320)) return false;
    // A size that the display does not list still passes when it is the one already set, so a
    // change that repeats the current resolution is not refused. With no current resolution, only
    // listed sizes pass.
    const bool detected = std::find(modes.begin(), modes.end(), r) != modes.end();
    if (!detected && current.resolution != r) return false;
  }
  // Zero is accepted as a value of its own outside the range.
  if (c.frame_rate_limit && *c.frame_rate_limit != 0 && !in_range(*c.frame_rate_limit, 20, 500)) return false;
  if (c.motion_blur && *c.motion_blur > 100) return false;
  if (c.brightness && *c.brightness > 100) return false;
  if (c.camera_distance && !in_range(*c.camera_distance, 100, 150)) return false;
  if (c.render_scale && !in_range(*c.render_scale, 25, 100)) return false;
  // Naming either interface needs the capability, Rhi::dx11 included; an unset field passes.
  if (c.rhi && !has(Capability::dx12)) return false;
  if (c.upscaler == Upscaler::fsr2 && !has(Capability::fsr2)) return false;
  if (c.upscaler == Upscaler::dlss && !has(Capability::dlss)) return false;
  if (c.upscaler_mode && *c.upscaler_mode != UpscalerMode::automatic && !has(Capability::fsr2) &&
      !has(Capability::dlss))
    return false;
  // Zero needs no capability, 50 needs sharpen, and 101 fails with or without it.
  if (c.sharpness && (*c.sharpness > 100 || (*c.sharpness != 0 && !has(Capability::sharpen)))) return false;
  if (c.frame_gen == FrameGen::fsr3 &&
      !(has(Capability::framegen) && has(Capability::dx12) && has(Capability::fsr2)))
    return false;
  if (c.low_latency && *c.low_latency != LowLatency::off && !has(Capability::reflex)) return false;
  if (c.profile && *c.profile != Profile::standard && !has(Capability::profiles)) return false;
  if (c.sharpen && *c.sharpen != Sharpen::off && !has(Capability::sharpen)) return false;
  const bool meter = has(Capability::profiles) || has(Capability::perfmeter);
  if (c.perf_meter && *c.perf_meter != PerfMeter::off && !meter) return false;
  if (c.meter_position && *c.meter_position != MeterPosition::bottom && !meter) return false;
  return true;
}

// The named modes give a fixed percentage and ignore the pixel count; only automatic falls through
// to the thresholds below.
std::uint8_t render_scale_for(UpscalerMode mode, std::uint64_t pixels) {
  switch (mode) {
    case UpscalerMode::quality:
      return 67;
    case UpscalerMode::balanced:
      return 58;
    case UpscalerMode::performance:
      return 50;
    case UpscalerMode::ultra:
      return 33;
    case UpscalerMode::native:
      return 100;
    case UpscalerMode::automatic:
      break;
  }
  // Larger pictures get a smaller scale: 1920x1080 is 2,073,600 pixels and gives 67, 2560x1440 is
  // 3,686,400 and gives 58, 3840x2160 is 8,294,400 and gives 50.
  if (pixels <= 2'800'000) return 67;
  if (pixels <= 5'000'000) return 58;
  return 50;
}

// Works on a copy, and the steps depend on their order: the upscaler is settled first, then the
// mode, sharpness and render scale that follow from it. Here f is the upscaler before the change
// and g the one after it.
Graphics derive_graphics_change(const Graphics& change, const Graphics& cur, const CapabilityList& caps) {
  Graphics c = change;
  const Upscaler f = cur.upscaler.value_or(Upscaler::taa);
  auto upscaler_now = [&] { return c.upscaler.value_or(f); };
  // Frame generation does not go with taa, so fsr2 replaces it even when the change itself asks
  // for taa. In the other branch dlss moves the interface from dx12 to dx11, whether dx12 comes
  // from the change or from the current values.
  if (c.frame_gen == FrameGen::fsr3 && upscaler_now() == Upscaler::taa) {
    c.upscaler = Upscaler::fsr2;
  } else if (upscaler_now() == Upscaler::dlss && (c.rhi ? c.rhi : cur.rhi) == Rhi::dx12) {
    c.rhi = Rhi::dx11;
  }
  const Upscaler g = upscaler_now();
  // Only a real switch brings these defaults; naming the upscaler already in use does not.
  if (c.upscaler && g != f) {
    // Leaving taa starts in automatic mode. A switch between fsr2 and dlss keeps the current mode,
    // which is read further down.
    if (!c.upscaler_mode && f == Upscaler::taa && g != Upscaler::taa)
      c.upscaler_mode = UpscalerMode::automatic;
    if (!c.sharpness)
      c.sharpness = (g != Upscaler::taa && has_capability(caps, Capability::sharpen)) ? 50 : 0;
    // Back on taa the picture returns to full scale, unless the change names a scale of its own.
    if (g == Upscaler::taa && !c.render_scale) {
      c.render_scale = 100;
      return c;
    }
  }
  if (g == Upscaler::taa) return c;
  // With an upscaler on, the scale is recomputed only if something it depends on is in the change.
  // Otherwise a scale given in the change stands.
  if (!c.upscaler && !c.upscaler_mode && !c.resolution) return c;
  const UpscalerMode mode =
      c.upscaler_mode ? *c.upscaler_mode : cur.upscaler_mode.value_or(UpscalerMode::automatic);
  const auto res = c.resolution ? c.resolution : cur.resolution;
  // The width is widened before the multiplication so that the product is formed in 64 bits. With
  // no resolution known, 1920x1080 is assumed, which gives 67 in automatic mode.
  const std::uint64_t pixels = res ? std::uint64_t{res->width} * res->height : 1920ull * 1080ull;
  c.render_scale = render_scale_for(mode, pixels);
  return c;
}

// Files are picked by position: 0 for the user settings, 1 for the options. Both are read before
// anything is written, so a read failure leaves the disk as it was.
[[nodiscard]] std::expected<WriteSet, app::CodedError> write_graphics_files(const ConfigFiles& files,
                                                                            const Graphics& change,
                                                                            WriteSet also) {
  WriteSet set;
  if (touches_user_settings(change)) {
    auto current = read(files[0]);
    if (!current) return std::unexpected(current.error());
    add_write(set, files[0], *current, apply_user_settings(*current ? (*current)->text : "", change),
              TextEncoding::utf8);
  }
  if (touches_options(change)) {
    auto current = read(files[1]);
    if (!current) return std::unexpected(current.error());
    add_write(set, files[1], *current, apply_options(*current ? (*current)->text : "", change),
              TextEncoding::utf16le_bom);
  }
  // Appended last, these entries are moved last and put back first.
  for (auto& w : also) set.push_back(std::move(w));
  return commit_settings_writes(std::move(set));
}

// The record divides the two kinds of recovery: a kill before it is written leads
// finish_interrupted_save to drop the temporaries, a kill after it to complete the moves.
[[nodiscard]] std::expected<WriteSet, app::CodedError> commit_settings_writes(WriteSet set) {
  if (set.empty()) return set;
  auto folder = app::app_data_dir();
  if (!folder) return std::unexpected(settings_failure("no application-data folder for the save record"));
  std::vector<GameConfigFile> files;
  for (const auto& w : set) files.push_back(w.file);
  // Results are ignored because the caller already has an error to answer.
  auto discard_from = [&](std::size_t first) {
    for (std::size_t i = first; i < set.size(); ++i) (void)discard_staged_text(set[i].file);
  };
  // Every new text is written and flushed before any file changes, ...
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (auto staged = stage_settings_text(set[i].file, set[i].text, set[i].encoding); !staged) {
      // Starts at 0 to cover the failed entry as well; discarding a temporary that was never
      // created succeeds.
      discard_from(0);
      return std::unexpected(staged.error());
    }
  }
  // ... then the record that lets a start after a kill finish the moves, ...
  if (auto record = write_save_record(*folder, files); !record) {
    discard_from(0);
    return std::unexpected(record.error());
  }
  // ... then the moves.
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (auto placed = place_staged_text(set[i].file); !placed) {
      // The rest is not moved later either: their temporaries go before the files are put back.
      discard_from(i);
      // Entries before i are already in place. With three entries and a failure at 1, temporaries
      // 1 and 2 are dropped and only entry 0 is put back.
      const auto back = roll_back_settings_writes(set, i);
      (void)remove_save_record(*folder);
      // A failed rollback outranks the error of the move, since the files no longer match each
      // other.
      if (!back) return std::unexpected(partial());
      return std::unexpected(placed.error());
    }
  }
  // Every file is in place: a record left by a failed removal names only moved files.
  if (auto gone = remove_save_record(*folder); !gone)
    app::launcher_log("graphics: the save record could not be removed; the next start does it");
  return set;
}

[[nodiscard]] std::expected<void, app::CodedError> roll_back_settings_writes(const WriteSet& set,
                                                                             std::size_t n) {
  bool failed = false;
  // The index is tested before it is lowered, so the unsigned value does not wrap inside the loop:
  // n = 2 visits 1 and then 0, and n = 0 visits nothing.
  for (std::size_t i = std::min(n, set.size()); i-- > 0;)
    if (!restore_settings_text(set[i].file, set[i].previous)) failed = true;
  if (failed) return std::unexpected(partial());
  return {};
}

// Expects the set that a successful commit returned; files it created are removed again.
[[nodiscard]] std::expected<void, app::CodedError> undo_settings_writes(const WriteSet& set) {
  return roll_back_settings_writes(set, set.size());
}

// The interface (rhi) stays unset: the defaults name none, and default_settings_texts takes the
// key out instead.
Graphics default_graphics(std::uint32_t width, std::uint32_t height) {
  Graphics g;
  g.resolution = limit_resolution(width, height);
  g.vsync = false;
  g.frame_rate_limit = 60;
  g.motion_blur = 20;
  g.brightness = 50;
  g.camera_distance = 100;
  g.camera_shake = true;
  g.aim_camera_shake = true;
  g.render_scale = 100;
  for (auto* level : {&g.view_distance, &g.anti_aliasing, &g.shadows, &g.post_process, &g.textures,
                      &g.effects, &g.foliage, &g.shading})
    *level = Level::high;
  g.upscaler = Upscaler::taa;
  g.upscaler_mode = UpscalerMode::automatic;
  g.sharpness = 0;
  g.frame_gen = FrameGen::off;
  g.low_latency = LowLatency::off;
  g.profile = Profile::standard;
  g.sharpen = Sharpen::off;
  g.perf_meter = PerfMeter::off;
  g.meter_position = MeterPosition::bottom;
  return g;
}

DefaultTexts default_settings_texts(std::string_view user_settings, std::string_view options,
                                    std::uint32_t width, std::uint32_t height) {
  // The defaults are applied over the given texts, not to empty ones. They hold no rhi value to
  // replace an earlier one, hence the separate removal of that key.
  const auto d = default_graphics(width, height);
  return {apply_user_settings(user_settings, d),
          remove_ini_key(apply_options(options, d), kOptionsSection, "Rhi")};
}

[[nodiscard]] std::expected<WriteSet, app::CodedError> restore_graphics_files(const ConfigFiles& files,
                                                                              std::uint32_t width,
                                                                              std::uint32_t height,
                                                                              WriteSet also) {
  auto user = read(files[0]);
  if (!user) return std::unexpected(user.error());
  auto options = read(files[1]);
  if (!options) return std::unexpected(options.error());
  auto engine = read(files[2]);
  if (!engine) return std::unexpected(engine.error());
  auto texts =
      default_settings_texts(*user ? (*user)->text : "", *options ? (*options)->text : "", width, height);
  WriteSet set;
  add_write(set, files[0], *user, std::move(texts.user_settings), TextEncoding::utf8);
  add_write(set, files[1], *options, std::move(texts.options), TextEncoding::utf16le_bom);
  // The only edit here is the removal of a key, so a missing file is not created, and add_write
  // drops the entry when the key was not there.
  if (*engine)
    add_write(set, files[2], *engine, remove_ini_key((*engine)->text, kEngineSection, kEngineRhiKey),
              TextEncoding::utf8);
  for (auto& w : also) set.push_back(std::move(w));
  return commit_settings_writes(std::move(set));
}

}  // namespace qlm::launch
