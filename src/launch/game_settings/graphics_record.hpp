/*
 * Ties enumerators, their words and the record fields together by position. The EnumForm
 * specializations give each enumeration its words, and text_form and from_text_form go from code
 * to word and back by indexing those lists. The RecordForm specializations pair JSON keys with
 * member pointers for the decoder that deserialize_graphics and deserialize_resolution call. A new
 * enumerator therefore needs its spelling at the same index, and a new field needs an entry in the
 * record's table as well as a member.
 */
#pragma once
// The one record in which the game's graphics and video settings travel between the interface and
// the core: a partial change to save, or what the settings files hold, or the game's defaults.
// Every field is optional (absent: "not given" in a change, "not known" in a view). Enumeration
// codes are positions in their spelling lists; the settings-file mapping relies on them (the
// display mode's code is the digit the game stores, a level's code the game's level number).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/record_codec.hpp"

namespace qlm::launch {

// New enumerators belong at the end, here and in the spelling lists: one put in the middle would
// shift every code behind it, and with them the numbers in the settings files.
enum class DisplayMode : std::uint8_t { fullscreen, borderless, windowed };
enum class Rhi : std::uint8_t { dx11, dx12 };
enum class Upscaler : std::uint8_t { taa, fsr2, dlss };
// Code 0 is spelled "auto" in text; auto is a C++ keyword and can't name an enumerator.
enum class UpscalerMode : std::uint8_t { automatic, quality, balanced, performance, ultra, native };
enum class FrameGen : std::uint8_t { off, fsr3 };
enum class LowLatency : std::uint8_t { off, reflex, boost };
enum class Level : std::uint8_t { low, medium, high, epic, cinematic };
enum class Profile : std::uint8_t { standard, ultra, maxperf };
enum class Sharpen : std::uint8_t { off, low, medium, high };
enum class PerfMeter : std::uint8_t { off, simple, detailed };
enum class MeterPosition : std::uint8_t { bottom, top, bottomleft, bottomright };

// Width and height are not optional themselves, so a Graphics has either both of them or no
// resolution at all.
struct Resolution {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The defaulted equality compares presence as well as value: a field that is absent differs from
// one that holds 0 or false.
struct Graphics {
  std::optional<DisplayMode> display_mode;
  std::optional<Resolution> resolution;
  // A present false is a real setting. Testing the optional itself asks whether the field was
  // given, so the value has to be read through *vsync; the other bool fields work the same way.
  std::optional<bool> vsync;
  std::optional<std::uint32_t> frame_rate_limit;
  std::optional<std::uint8_t> motion_blur;
  std::optional<std::uint8_t> brightness;
  std::optional<std::uint8_t> camera_distance;
  std::optional<bool> camera_shake;
  std::optional<bool> aim_camera_shake;
  std::optional<std::uint8_t> render_scale;
  // The eight level fields from here to shading share one scale, from code 0 for low to code 4 for
  // cinematic.
  std::optional<Level> view_distance;
  std::optional<Level> anti_aliasing;
  std::optional<Level> shadows;
  std::optional<Level> post_process;
  std::optional<Level> textures;
  std::optional<Level> effects;
  std::optional<Level> foliage;
  std::optional<Level> shading;
  // The ten fields from here down are the ones kept in the options text. Another one of that kind
  // also has to be added to read_options_text, touches_options and apply_options, or it would not
  // be read, noticed or saved there.
  std::optional<Rhi> rhi;
  std::optional<Upscaler> upscaler;
  std::optional<UpscalerMode> upscaler_mode;
  // The type admits 0 to 255, but read_options_text takes over values up to 100 and treats larger
  // ones as not known.
  std::optional<std::uint8_t> sharpness;
  std::optional<FrameGen> frame_gen;
  std::optional<LowLatency> low_latency;
  std::optional<Profile> profile;
  // Independent of sharpness: this is a word from a list, that one a number, and each has its own
  // key.
  std::optional<Sharpen> sharpen;
  std::optional<PerfMeter> perf_meter;
  std::optional<MeterPosition> meter_position;
  friend bool operator==(const Graphics&, const Graphics&) = default;
};

// Reads a Graphics from a JSON value (object with the 28 keys, or an array of exactly 28 values);
// the error names the offending key or value.
[[nodiscard]] std::expected<Graphics, std::string> deserialize_graphics(const nlohmann::json& value);
[[nodiscard]] std::expected<Resolution, std::string> deserialize_resolution(const nlohmann::json& value);

// The text forms, both ways.
template <class E>
std::string_view text_form(E value) {
  // There is no bounds check, so the value has to be a declared enumerator: LowLatency::boost has
  // code 2 and reads "boost".
  return app::EnumForm<E>::spellings[static_cast<std::size_t>(value)];
}
// The comparison is exact, letter case included: "dlss" gives Upscaler::dlss, while "DLSS" gives
// none. The options file's own parser is the one that ignores case.
template <class E>
std::optional<E> from_text_form(std::string_view word) {
  constexpr auto& names = app::EnumForm<E>::spellings;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == word) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace qlm::launch

// The templates above can use EnumForm before these specializations appear because E is a template
// parameter, so the lookup waits for instantiation. Each specialization still has to stand before
// the first use with its enumeration.
template <>
struct qlm::app::EnumForm<qlm::launch::DisplayMode> {
  static constexpr std::array<std::string_view, 3> spellings{"fullscreen", "borderless", "windowed"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::Rhi> {
  static constexpr std::array<std::string_view, 2> spellings{"dx11", "dx12"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::Upscaler> {
  static constexpr std::array<std::string_view, 3> spellings{"taa", "fsr2", "dlss"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::UpscalerMode> {
  static constexpr std::array<std::string_view, 6> spellings{"auto",        "quality", "balanced",
                                                             "performance", "ultra",   "native"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::FrameGen> {
  static constexpr std::array<std::string_view, 2> spellings{"off", "fsr3"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::LowLatency> {
  static constexpr std::array<std::string_view, 3> spellings{"off", "reflex", "boost"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::Level> {
  static constexpr std::array<std::string_view, 5> spellings{"low", "medium", "high", "epic", "cinematic"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::Profile> {
  // Profile::standard is written "default", which is a C++ keyword and can't name the enumerator.
  static constexpr std::array<std::string_view, 3> spellings{"default", "ultra", "maxperf"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::Sharpen> {
  static constexpr std::array<std::string_view, 4> spellings{"off", "low", "medium", "high"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::PerfMeter> {
  static constexpr std::array<std::string_view, 3> spellings{"off", "simple", "detailed"};
};
template <>
struct qlm::app::EnumForm<qlm::launch::MeterPosition> {
  static constexpr std::array<std::string_view, 4> spellings{"bottom", "top", "bottomleft", "bottomright"};
};

template <>
struct qlm::app::RecordForm<qlm::launch::Resolution> {
  using T = qlm::launch::Resolution;
  static constexpr std::string_view name = "Resolution";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("width", &T::width), field("height", &T::height)};
};

template <>
struct qlm::app::RecordForm<qlm::launch::Graphics> {
  using T = qlm::launch::Graphics;
  static constexpr std::string_view name = "Graphics";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  // An array carries no keys, so its values can only be matched by position, which makes the order
  // of this table part of the format. Moving an entry changes what an array means, while objects
  // are matched by key.
  static constexpr auto fields = std::tuple{
      field("displayMode", &T::display_mode),
      field("resolution", &T::resolution),
      field("vsync", &T::vsync),
      field("frameRateLimit", &T::frame_rate_limit),
      field("motionBlur", &T::motion_blur),
      field("brightness", &T::brightness),
      field("cameraDistance", &T::camera_distance),
      field("cameraShake", &T::camera_shake),
      field("aimCameraShake", &T::aim_camera_shake),
      field("renderScale", &T::render_scale),
      field("viewDistance", &T::view_distance),
      field("antiAliasing", &T::anti_aliasing),
      field("shadows", &T::shadows),
      field("postProcess", &T::post_process),
      field("textures", &T::textures),
      field("effects", &T::effects),
      field("foliage", &T::foliage),
      field("shading", &T::shading),
      field("rhi", &T::rhi),
      field("upscaler", &T::upscaler),
      field("upscalerMode", &T::upscaler_mode),
      field("sharpness", &T::sharpness),
      field("frameGen", &T::frame_gen),
      field("lowLatency", &T::low_latency),
      field("profile", &T::profile),
      field("sharpen", &T::sharpen),
      field("perfMeter", &T::perf_meter),
      field("meterPosition", &T::meter_position),
  };
};
