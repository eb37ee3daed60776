/*
 * Declares the commands around a player's game name: its state, the check of a name and the claim
 * of one. Their handlers read the arguments, hand the work to the blocking pool and pass its
 * result through answer(). Failures are JSON records rather than plain code strings, and the abort
 * answer is built by the same serializer.
 */
#include "commands/game_name_commands.hpp"

#include "game_modules/gamename_state.hpp"
#include "game_modules/modules_state.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using game_modules::GameNameState;
using game_modules::ModulesState;

// The one place where a GameNameResult becomes a reply: a success goes out unchanged, an error as
// its serialized record.
[[nodiscard]] CommandResult answer(const game_modules::GameNameResult& result) {
  if (!result) return std::unexpected(game_modules::serialize_game_name_error(result.error()));
  return *result;
}

// The abort answer for these commands, in the record form answer() uses, so the interface can read
// both kinds of failure the same way.
Json unknown_record() {
  return game_modules::serialize_game_name_error(game_modules::game_name_error("UNKNOWN", 0));
}

fw::CommandDecl state_command() {
  return fw::CommandDecl{
      "native_gamename_state",
      fw::CommandKind::async,
      {fw::text("gameId"), fw::state<ModulesState>("modules"), fw::state<GameNameState>("names")},
      [](Call& call) -> CommandResult {
        return call.blocking([modules = call.state<ModulesState>("modules"),
                              names = call.state<GameNameState>("names"),
                              game = call.text("gameId")]() -> CommandResult {
          return answer(game_modules::gamename_call(modules->bases(), *names, game, {}));
        });
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

// Builds a command that takes a name besides the game's id. Body is called with the bases, the
// name state, the game and the name, and must return what answer() accepts. It is copied into both
// closures, so it has to be copyable.
template <class Body>
fw::CommandDecl named_command(std::string_view command, Body body) {
  return fw::CommandDecl{
      command,
      fw::CommandKind::async,
      {fw::text("gameId"), fw::text("name"), fw::state<ModulesState>("modules"),
       fw::state<GameNameState>("names")},
      [body](Call& call) -> CommandResult {
        return call.blocking(
            [modules = call.state<ModulesState>("modules"), names = call.state<GameNameState>("names"),
             game = call.text("gameId"), name = call.text("name"),
             body]() -> CommandResult { return answer(body(modules->bases(), *names, game, name)); });
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> game_name_commands() {
  return {state_command(),
          named_command("native_gamename_availability", &game_modules::gamename_availability_body),
          named_command("native_gamename_claim", &game_modules::gamename_claim_body)};
}

}  // namespace qlm::commands
