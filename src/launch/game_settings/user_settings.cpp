/*
 * Turns the text of the game's user settings into a Graphics record, and a Graphics change back
 * into text. Reading is lenient: a value that does not parse or lies out of range leaves its own
 * field unset while the rest still load. Writing hands ini_set only the fields a change holds,
 * grouped by section. Reading, testing and writing the quality levels share one key table. The
 * display mode also has a shorter path of its own, which reads, edits and writes the file in a
 * single call.
 */
#include "launch/game_settings/user_settings.hpp"

#include <cmath>
#include <vector>

#include "launch/game_settings/ini_text.hpp"
#include "launch/game_settings/options_settings.hpp"
#include "launch/game_settings/value_text.hpp"

namespace qlm::launch {
namespace {

std::optional<std::string> get_user(std::string_view text, std::string_view key) {
  return ini_get(text, kUserSection, key);
}

// Takes exactly one character from 0 to 2, so "2" is a mode while "02" and "3" give none. The cast
// relies on DisplayMode having the values 0, 1 and 2, as display_mode_digit does in the other
// direction.
std::optional<DisplayMode> mode_digit(const std::optional<std::string>& v) {
  if (!v || v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '2') return std::nullopt;
  return static_cast<DisplayMode>((*v)[0] - '0');
}

// The nearest integer of the value (times the scale), halves away from zero, when it lies in range.
std::optional<std::int64_t> scaled_number(const std::optional<std::string>& v, double scale, std::int64_t lo,
                                          std::int64_t hi) {
  if (!v) return std::nullopt;
  auto x = parse_decimal_number(*v);
  if (!x) return std::nullopt;
  // Rounding comes before the range check: with a scale of 1 and an upper limit of 100, 100.4 is
  // taken as 100 while 100.6 becomes 101 and is refused.
  const double n = std::round(*x * scale);
  // This check must stay ahead of the cast, since converting a double that does not fit the
  // integer type is undefined behaviour.
  if (!std::isfinite(n) || n < static_cast<double>(lo) || n > static_cast<double>(hi)) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// Levels run from 0 to 4; "5" gives none, and "+3" reads as 3 because parse_unsigned_decimal
// allows the sign.
std::optional<Level> level_of(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  auto n = parse_unsigned_decimal(*v);
  if (!n || *n >= 5) return std::nullopt;
  return static_cast<Level>(*n);
}

const char* bool_text(bool b) { return b ? "True" : "False"; }

// Ties a key to the Graphics member it fills; the member pointer lets one loop body handle every
// quality field.
struct LevelKey {
  std::string_view key;
  std::optional<Level> Graphics::*field;
};
// A row added here is read, counted by touches_user_settings and written with no other edit in
// these functions.
constexpr LevelKey kLevelKeys[] = {
    {"sg.ViewDistanceQuality", &Graphics::view_distance},
    {"sg.AntiAliasingQuality", &Graphics::anti_aliasing},
    {"sg.ShadowQuality", &Graphics::shadows},
    {"sg.PostProcessQuality", &Graphics::post_process},
    {"sg.TextureQuality", &Graphics::textures},
    {"sg.EffectsQuality", &Graphics::effects},
    {"sg.FoliageQuality", &Graphics::foliage},
    {"sg.ShadingQuality", &Graphics::shading},
};

}  // namespace

std::string whole_number_text(std::uint32_t v) { return std::to_string(v) + ".000000"; }

std::string hundredths_text(std::uint32_t v) {
  // The remainder is padded to two digits: 105 splits into 1 and 5 and gives "1.050000". Without
  // the added zero it would give "1.50000", which reads back as 150.
  const auto rest = v % 100;
  return std::to_string(v / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest) + "0000";
}

std::string display_mode_digit(DisplayMode m) {
  return std::string(1, static_cast<char>('0' + static_cast<int>(m)));
}

// Letter case and surrounding white space do not matter, so " TRUE " is true. Other words, such as
// "yes", give none rather than false, which keeps an unreadable switch apart from one that is off.
std::optional<bool> parse_ini_bool(std::string_view value) {
  const auto v = trim_ascii(value);
  if (equals_ascii_ci(v, "true") || v == "1") return true;
  if (equals_ascii_ci(v, "false") || v == "0") return false;
  return std::nullopt;
}

std::optional<Resolution> read_resolution_pair(std::string_view text, std::string_view width_key,
                                               std::string_view height_key) {
  auto w = get_user(text, width_key);
  auto h = get_user(text, height_key);
  // A size is given whole or not at all: a width of 1920 with a missing height gives none.
  if (!w || !h) return std::nullopt;
  auto width = parse_unsigned_decimal(*w);
  auto height = parse_unsigned_decimal(*h);
  if (!width || !height || *width > 0xFFFFFFFFu || *height > 0xFFFFFFFFu) return std::nullopt;
  // These are the limits filter_display_modes applies too, so a stored 640 by 480 reads as absent.
  if (*width < 800 || *width > 7680 || *height < 600 || *height > 4320) return std::nullopt;
  return Resolution{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

// Pass a fresh record: frame_rate_limit and render_scale are assigned only when their values are
// valid, so an older value would stay, while the other fields set here are overwritten even with
// none.
void read_user_settings_text(std::string_view text, Graphics& g) {
  // The confirmed mode wins; the plain key is looked at only when the confirmed one is missing or
  // invalid.
  g.display_mode = mode_digit(get_user(text, "LastConfirmedFullscreenMode"));
  if (!g.display_mode) g.display_mode = mode_digit(get_user(text, "FullscreenMode"));
  g.resolution = read_resolution_pair(text, "ResolutionSizeX", "ResolutionSizeY");
  // The fallback replaces the pair as a whole, so a width from one pair is never joined to a
  // height from the other.
  if (!g.resolution)
    g.resolution =
        read_resolution_pair(text, "LastUserConfirmedResolutionSizeX", "LastUserConfirmedResolutionSizeY");
  auto switch_of = [&](std::string_view key) -> std::optional<bool> {
    auto v = get_user(text, key);
    return v ? parse_ini_bool(*v) : std::nullopt;
  };
  g.vsync = switch_of("bUseVSync");
  g.camera_shake = switch_of("bUseCameraShake");
  g.aim_camera_shake = switch_of("bUseAimCameraShake");
  // Zero is accepted as a case of its own beside 20 to 500. "19.6" rounds to 20 and is kept, while
  // "10.000000" is ignored.
  if (auto fps = scaled_number(get_user(text, "FrameRateLimit"), 1, 0, 500); fps && (*fps == 0 || *fps >= 20))
    g.frame_rate_limit = static_cast<std::uint32_t>(*fps);
  // A fraction in the file becomes whole hundredths, "0.500000" giving 50. The highest limit
  // passed below is 150, so the cast to 8 bits loses nothing.
  auto hundredths = [&](std::string_view key, std::int64_t lo,
                        std::int64_t hi) -> std::optional<std::uint8_t> {
    auto n = scaled_number(get_user(text, key), 100, lo, hi);
    return n ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*n)) : std::nullopt;
  };
  g.motion_blur = hundredths("MotionBlurAmount", 0, 100);
  g.brightness = hundredths("BrightnessGammaNormalized", 0, 100);
  g.camera_distance = hundredths("CameraDistanceScale", 100, 150);
  if (auto scale = scaled_number(ini_get(text, kScalabilitySection, "sg.ResolutionQuality"), 1, 25, 100))
    g.render_scale = static_cast<std::uint8_t>(*scale);
  for (const auto& lk : kLevelKeys) g.*(lk.field) = level_of(ini_get(text, kScalabilitySection, lk.key));
}

[[nodiscard]] std::expected<GraphicsRead, app::CodedError> read_graphics_files(
    const GameConfigFile& user_settings, const GameConfigFile& options) {
  // Both files are read before either is parsed, so a failure on the second answers an error and
  // no half-filled record.
  auto user = read_settings_text(user_settings);
  if (!user) return std::unexpected(user.error());
  auto opts = read_settings_text(options);
  if (!opts) return std::unexpected(opts.error());
  GraphicsRead out;
  out.file_found = user->has_value();
  read_user_settings_text(*user ? (*user)->text : std::string(), out.values);
  read_options_text(*opts ? (*opts)->text : std::string(), out.values);
  return out;
}

// Tests whether a field is present, not what it holds: a change that turns vsync off carries false
// and still counts.
bool touches_user_settings(const Graphics& c) {
  if (c.display_mode || c.resolution || c.vsync || c.frame_rate_limit || c.motion_blur || c.brightness ||
      c.camera_distance || c.camera_shake || c.aim_camera_shake || c.render_scale)
    return true;
  for (const auto& lk : kLevelKeys)
    if (c.*(lk.field)) return true;
  return false;
}

std::string apply_user_settings(std::string_view text, const Graphics& c) {
  std::vector<IniEntry> user;
  if (c.display_mode) {
    const auto d = display_mode_digit(*c.display_mode);
    // The reader prefers the confirmed key, so setting FullscreenMode alone would bring the old
    // mode back at the next read.
    for (const char* key : {"FullscreenMode", "LastConfirmedFullscreenMode", "PreferredFullscreenMode"})
      user.push_back({key, d, true});
  }
  if (c.resolution) {
    // One size goes to all the width and height keys, so the pair the reader falls back to agrees
    // with the first.
    const auto w = std::to_string(c.resolution->width);
    const auto h = std::to_string(c.resolution->height);
    user.push_back({"ResolutionSizeX", w, true});
    user.push_back({"ResolutionSizeY", h, true});
    user.push_back({"LastUserConfirmedResolutionSizeX", w, true});
    user.push_back({"LastUserConfirmedResolutionSizeY", h, true});
    user.push_back({"DesiredScreenWidth", w, false});
    user.push_back({"DesiredScreenHeight", h, false});
    user.push_back({"LastUserConfirmedDesiredScreenWidth", w, false});
    user.push_back({"LastUserConfirmedDesiredScreenHeight", h, false});
  }
  if (c.vsync) user.push_back({"bUseVSync", bool_text(*c.vsync), true});
  if (c.frame_rate_limit) user.push_back({"FrameRateLimit", whole_number_text(*c.frame_rate_limit), true});
  if (c.motion_blur) user.push_back({"MotionBlurAmount", hundredths_text(*c.motion_blur), true});
  if (c.brightness) user.push_back({"BrightnessGammaNormalized", hundredths_text(*c.brightness), true});
  if (c.camera_distance) user.push_back({"CameraDistanceScale", hundredths_text(*c.camera_distance), true});
  if (c.camera_shake) user.push_back({"bUseCameraShake", bool_text(*c.camera_shake), true});
  if (c.aim_camera_shake) user.push_back({"bUseAimCameraShake", bool_text(*c.aim_camera_shake), true});

  std::vector<IniEntry> groups;
  if (c.render_scale) groups.push_back({"sg.ResolutionQuality", whole_number_text(*c.render_scale), true});
  for (const auto& lk : kLevelKeys)
    if (const auto& l = c.*(lk.field))
      groups.push_back({std::string(lk.key), std::to_string(static_cast<int>(*l)), true});

  std::string out(text);
  // The second call works on the result of the first, so the edits of both sections survive. A
  // section without entries is not passed to ini_set at all.
  if (!user.empty()) out = ini_set(out, kUserSection, user);
  if (!groups.empty()) out = ini_set(out, kScalabilitySection, groups);
  return out;
}

[[nodiscard]] std::expected<bool, app::CodedError> write_display_mode_ini(const GameConfigFile& file,
                                                                          std::string_view digit) {
  auto current = read_settings_text(file);
  if (!current) return std::unexpected(current.error());
  const std::string old = *current ? (*current)->text : std::string();
  const std::string digit_text(digit);
  const auto next = ini_set(old, kUserSection,
                            {{"FullscreenMode", digit_text, true},
                             {"LastConfirmedFullscreenMode", digit_text, true},
                             {"PreferredFullscreenMode", digit_text, true}});
  // Unchanged text is not written again, and false tells the caller so. A missing file does not
  // take this exit.
  if (*current && next == old) return false;
  // An existing file keeps its encoding; a new one starts as UTF-8 without a byte order mark.
  const auto encoding = *current ? (*current)->encoding : TextEncoding::utf8;
  if (auto w = write_settings_text(file, next, encoding); !w) return std::unexpected(w.error());
  return true;
}

}  // namespace qlm::launch
