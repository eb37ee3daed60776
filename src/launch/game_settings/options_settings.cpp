/*
 * Translates between the options text and the Graphics fields, and keeps the engine's graphics
 * interface consistent with them. Reading goes key by key through ini_get and a word parser;
 * saving collects entries for the fields that a change holds and passes them to ini_set together.
 * Changes to Engine.ini run through edit_engine, which reads the file, edits its text in memory
 * and writes the result back. sync_engine_rhi builds on both halves: it reads the graphics values,
 * decides which interface is in force, then sets or removes the engine key.
 */
#include "launch/game_settings/options_settings.hpp"

#include <vector>

#include "launch/game_settings/ini_text.hpp"
#include "launch/game_settings/user_settings.hpp"
#include "launch/game_settings/value_text.hpp"

namespace qlm::launch {
namespace {

// Letter case is ignored here, unlike in from_text_form: "DX12" and "dx12" both give Rhi::dx12,
// code 1.
template <class E>
std::optional<E> parse_word(std::string_view v) {
  constexpr auto& names = app::EnumForm<E>::spellings;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (equals_ascii_ci(v, names[i])) return static_cast<E>(i);
  return std::nullopt;
}

template <class E>
std::optional<E> option(std::string_view text, std::string_view key) {
  auto v = ini_get(text, kOptionsSection, key);
  // A missing key and an unknown word both end as none, so the caller can't tell them apart.
  return v ? parse_word<E>(*v) : std::nullopt;
}

std::string_view engine_value(Rhi rhi) {
  return rhi == Rhi::dx12 ? "DefaultGraphicsRHI_DX12" : "DefaultGraphicsRHI_DX11";
}

// Reads Engine.ini, edits its text and writes it when it was missing or changed.
template <class Edit>
[[nodiscard]] std::expected<bool, app::CodedError> edit_engine(const GameConfigFile& engine, Edit edit) {
  // The answer has two layers: an error when reading fails, and an empty optional inside a success
  // when there is no file.
  auto current = read_settings_text(engine);
  if (!current) return std::unexpected(current.error());
  const std::string old = *current ? (*current)->text : std::string();
  const std::string next = edit(old);
  // A missing file is written even if the edit leaves its empty text unchanged, so callers that
  // must not create the file have to check first.
  if (*current && next == old) return false;
  // An existing file keeps the encoding it was read with; a new one starts as UTF-8.
  const auto encoding = *current ? (*current)->encoding : TextEncoding::utf8;
  if (auto w = write_settings_text(engine, next, encoding); !w) return std::unexpected(w.error());
  return true;
}

}  // namespace

std::optional<Upscaler> parse_upscaler(std::string_view v) { return parse_word<Upscaler>(v); }
std::optional<UpscalerMode> parse_upscaler_mode(std::string_view v) { return parse_word<UpscalerMode>(v); }
std::optional<LowLatency> parse_low_latency(std::string_view v) { return parse_word<LowLatency>(v); }
std::optional<Profile> parse_profile(std::string_view v) { return parse_word<Profile>(v); }
std::optional<Sharpen> parse_sharpen(std::string_view v) { return parse_word<Sharpen>(v); }
std::optional<PerfMeter> parse_perf_meter(std::string_view v) { return parse_word<PerfMeter>(v); }
std::optional<MeterPosition> parse_meter_position(std::string_view v) { return parse_word<MeterPosition>(v); }

// Each of the ten option fields is overwritten, with none where the text has no usable value; the
// other 18 fields of g stay as the caller filled them.
void read_options_text(std::string_view text, Graphics& g) {
  g.rhi = option<Rhi>(text, "Rhi");
  g.upscaler = option<Upscaler>(text, "Upscaler");
  g.upscaler_mode = option<UpscalerMode>(text, "UpscalerMode");
  // Cleared first, so that a missing, malformed or too large value doesn't leave an earlier number
  // behind: 100 is taken over, 101 ends as none.
  g.sharpness.reset();
  if (auto v = ini_get(text, kOptionsSection, "Sharpness")) {
    if (auto n = parse_unsigned_decimal(*v); n && *n <= 100) g.sharpness = static_cast<std::uint8_t>(*n);
  }
  g.frame_gen = option<FrameGen>(text, "FrameGen");
  g.low_latency = option<LowLatency>(text, "LowLatency");
  g.profile = option<Profile>(text, "Profile");
  g.sharpen = option<Sharpen>(text, "Sharpen");
  g.perf_meter = option<PerfMeter>(text, "PerfMeter");
  g.meter_position = option<MeterPosition>(text, "MeterPosition");
}

// Presence decides, not the value: a change that sets sharpness to 0 still counts.
bool touches_options(const Graphics& c) {
  return c.rhi || c.upscaler || c.upscaler_mode || c.sharpness || c.frame_gen || c.low_latency || c.profile ||
         c.sharpen || c.perf_meter || c.meter_position;
}

std::string apply_options(std::string_view text, const Graphics& c) {
  std::vector<IniEntry> e;
  // Absent fields add no entry, so their lines in the file stay as they are. The words come from
  // the spelling lists, so Profile::standard is saved as "default".
  auto word = [&](std::string_view key, const auto& field) {
    if (field) e.push_back({std::string(key), std::string(text_form(*field)), true});
  };
  word("Rhi", c.rhi);
  word("Upscaler", c.upscaler);
  word("UpscalerMode", c.upscaler_mode);
  word("FrameGen", c.frame_gen);
  word("LowLatency", c.low_latency);
  word("Profile", c.profile);
  word("Sharpen", c.sharpen);
  word("PerfMeter", c.perf_meter);
  word("MeterPosition", c.meter_position);
  if (c.sharpness) e.push_back({"Sharpness", std::to_string(*c.sharpness), true});
  if (e.empty()) return std::string(text);
  return ini_set(text, kOptionsSection, e);
}

std::string set_engine_rhi(std::string_view text, std::optional<Rhi> rhi) {
  // None takes the key out of the file altogether instead of writing it with an empty value.
  if (!rhi) return remove_ini_key(text, kEngineSection, kEngineRhiKey);
  return ini_set(text, kEngineSection, {{std::string(kEngineRhiKey), std::string(engine_value(*rhi)), true}});
}

[[nodiscard]] std::expected<bool, app::CodedError> write_engine_rhi(const GameConfigFile& engine,
                                                                    std::optional<Rhi> rhi) {
  return edit_engine(engine, [&](const std::string& t) { return set_engine_rhi(t, rhi); });
}

[[nodiscard]] std::expected<bool, app::CodedError> remove_engine_rhi(const GameConfigFile& engine) {
  return edit_engine(engine,
                     [](const std::string& t) { return remove_ini_key(t, kEngineSection, kEngineRhiKey); });
}

// The order of the files matters: the first two supply the graphics values and the third is
// Engine.ini.
[[nodiscard]] std::expected<std::optional<Rhi>, app::CodedError> sync_engine_rhi(
    const std::array<GameConfigFile, 3>& files, const CapabilityList& capabilities) {
  auto current = read_graphics_files(files[0], files[1]);
  if (!current) return std::unexpected(current.error());
  // DLSS puts DX11 in force whatever the options name: dlss with dx12 gives dx11, while fsr2 with
  // dx12 stays dx12.
  std::optional<Rhi> in_force =
      current->values.upscaler == Upscaler::dlss ? std::optional(Rhi::dx11) : current->values.rhi;
  auto engine = read_settings_text(files[2]);
  if (!engine) return std::unexpected(engine.error());
  if (has_capability(capabilities, Capability::dx12)) {
    // With no file and no interface to set there is nothing to do, and returning here keeps
    // edit_engine from creating an empty file.
    if (!*engine && !in_force) return std::optional<Rhi>();
    // If nothing is in force, this call removes the key, so an earlier choice doesn't outlive the
    // option it came from.
    if (auto w = write_engine_rhi(files[2], in_force); !w) return std::unexpected(w.error());
    return in_force;
  }
  // Without the dx12 capability the file is changed in one case: the options name no interface and
  // the key's first line asks for DX12. A DX11 value stays.
  if (*engine && !in_force) {
    auto v = ini_get((*engine)->text, kEngineSection, kEngineRhiKey);
    if (v && equals_ascii_ci(*v, "DefaultGraphicsRHI_DX12")) {
      if (auto w = remove_engine_rhi(files[2]); !w) return std::unexpected(w.error());
    }
  }
  // Without the capability the answer is none, even when the options name an interface.
  return std::optional<Rhi>();
}

}  // namespace qlm::launch
