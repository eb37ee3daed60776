#pragma once
// AshveilOptions.ini, whose "[Graphics]" section holds the runtime's own options, mapped to the
// Graphics fields both ways; and Engine.ini's DefaultGraphicsRHI, kept in step with the options
// before every start of the game.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "launch/game_settings/settings_files.hpp"
#include "launch/game_settings/capability.hpp"
#include "launch/game_settings/graphics_record.hpp"

namespace qlm::launch {

inline constexpr std::string_view kOptionsSection = "[Graphics]";
inline constexpr std::string_view kEngineSection = "[/Script/WindowsTargetPlatform.WindowsTargetSettings]";
inline constexpr std::string_view kEngineRhiKey = "DefaultGraphicsRHI";

// One parser per option key: the word, compared ignoring ASCII case, or none.
std::optional<Upscaler> parse_upscaler(std::string_view v);
std::optional<UpscalerMode> parse_upscaler_mode(std::string_view v);
std::optional<LowLatency> parse_low_latency(std::string_view v);
std::optional<Profile> parse_profile(std::string_view v);
std::optional<Sharpen> parse_sharpen(std::string_view v);
std::optional<PerfMeter> parse_perf_meter(std::string_view v);
std::optional<MeterPosition> parse_meter_position(std::string_view v);

// The ten option fields of the Graphics, from the options text.
void read_options_text(std::string_view text, Graphics& out);
// The text with the change's option fields set; untouched when the change has none.
std::string apply_options(std::string_view text, const Graphics& change);
bool touches_options(const Graphics& change);

std::string set_engine_rhi(std::string_view text, std::optional<Rhi> rhi);
// Whether the file was written.
[[nodiscard]] std::expected<bool, app::CodedError> write_engine_rhi(const GameConfigFile& engine,
                                                                    std::optional<Rhi> rhi);
[[nodiscard]] std::expected<bool, app::CodedError> remove_engine_rhi(const GameConfigFile& engine);
// Brings Engine.ini in step with the options for the runtime's capabilities; answers the
// graphics interface now in force, or none.
[[nodiscard]] std::expected<std::optional<Rhi>, app::CodedError> sync_engine_rhi(
    const std::array<GameConfigFile, 3>& files, const CapabilityList& capabilities);

}  // namespace qlm::launch
