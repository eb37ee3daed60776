/*
 * Declares the commands that read, save and restore the game's graphics settings. They first ask
 * the runtime for its capabilities on the blocking pool, then do the settings work in a second
 * blocking step that gets those capabilities by value. Saving and restoring end by reading the
 * view again, so the three share one reply shape and the interface sees the stored settings rather
 * than an echo of its request.
 */
#include "commands/graphics_commands.hpp"

#include "app/coded_error.hpp"
#include "app/record_shape.hpp"
#include "framework/arg_reader.hpp"
#include "launch/game_settings/capability.hpp"
#include "launch/graphics/graphics_hooks.hpp"
#include "launch/graphics/graphics_settings.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

// Used when the view can't be encoded, and as the abort answer of the three commands.
constexpr std::string_view kFailed = "CORE_LAUNCH_SETTINGS_FAILED";

// The runtime's capabilities, asked on the blocking pool; a failed question gives none.
launch::CapabilityList capabilities_of(Call& call) {
  // A blocking step answers with JSON, so the capabilities travel as an array of names and are
  // turned back into a list below.
  auto names = call.blocking([&app = call.app()]() -> CommandResult {
    Json out = Json::array();
    for (auto c : launch::runtime_capabilities(app)) out.push_back(std::string(launch::capability_name(c)));
    return out;
  });
  std::vector<std::string> list;
  // A failed step or an answer that is no array leaves the list empty. The caller goes on with no
  // capabilities instead of failing the command.
  if (names && names->is_array())
    for (const auto& n : *names) list.push_back(n.get<std::string>());
  return launch::normalize_capability_names(list);
}

[[nodiscard]] CommandResult view_answer(
    const std::expected<launch::GameSettingsView, app::CodedError>& view) {
  if (!view) return std::unexpected(Json(view.error().text()));
  // The view is encoded through its record form, then written out and parsed again into the Json
  // type the commands answer with.
  auto j = app::to_json_value(*view);
  if (!j) return std::unexpected(Json(app::format_coded_error(kFailed)));
  return Json::parse(j->dump());
}

fw::CommandDecl read_settings() {
  return fw::CommandDecl{
      "gravewind_graphics_settings",
      fw::CommandKind::async,
      {},
      [](Call& call) -> CommandResult {
        const auto caps = capabilities_of(call);
        return call.blocking([caps]() { return view_answer(launch::read_graphics_view(caps)); });
      },
      Json(std::string(kFailed))}
      .replies(app::shape_of<launch::GameSettingsView>())
      .fails({"CORE_LAUNCH_SETTINGS_FAILED"});
}

fw::CommandDecl save_settings() {
  return fw::CommandDecl{
      "save_gravewind_graphics_settings",
      fw::CommandKind::async,
      {fw::record("change")},
      [](Call& call) -> CommandResult {
        // Checked before the capabilities are asked for, so a malformed change is refused as an
        // invalid argument without any blocking work.
        auto change = launch::deserialize_graphics(call.record("change"));
        if (!change)
          return std::unexpected(Json(fw::invalid_args_text(call.command(), "change", change.error())));
        const auto caps = capabilities_of(call);
        return call.blocking([caps, change = *change]() -> CommandResult {
          // The early return matters: after a failed save the error is answered and no view is
          // read, so the interface can't take a view for a success.
          if (auto saved = launch::save_graphics_settings(change, caps); !saved)
            return std::unexpected(Json(saved.error().text()));
          return view_answer(launch::read_graphics_view(caps));
        });
      },
      Json(std::string(kFailed))}
      .replies(app::shape_of<launch::GameSettingsView>())
      .fails({"CORE_GAME_VIDEO_RUNNING", "CORE_LAUNCH_ALREADY_PREPARING", "CORE_GAME_VIDEO_INVALID",
              "CORE_GAME_VIDEO_PARTIAL", "CORE_LAUNCH_SETTINGS_FAILED"});
}

// Needs the capabilities only for the view it answers with; the restore itself takes no arguments.
fw::CommandDecl restore_settings() {
  return fw::CommandDecl{"restore_gravewind_graphics_settings",
                         fw::CommandKind::async,
                         {},
                         [](Call& call) -> CommandResult {
                           const auto caps = capabilities_of(call);
                           return call.blocking([caps]() -> CommandResult {
                             if (auto restored = launch::restore_graphics_settings(); !restored)
                               return std::unexpected(Json(restored.error().text()));
                             // Read after the restore has succeeded, so the answer holds the
                             // restored values.
                             return view_answer(launch::read_graphics_view(caps));
                           });
                         },
                         Json(std::string(kFailed))}
      .replies(app::shape_of<launch::GameSettingsView>())
      .fails({"CORE_GAME_VIDEO_RUNNING", "CORE_LAUNCH_ALREADY_PREPARING", "CORE_GAME_VIDEO_PARTIAL",
              "CORE_LAUNCH_SETTINGS_FAILED"});
}

}  // namespace

std::vector<fw::CommandDecl> graphics_commands() {
  return {read_settings(), save_settings(), restore_settings()};
}

}  // namespace qlm::commands
