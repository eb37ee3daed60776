/*
 * Supplies the refusal, the declaration and the payments gate that the store commands are built
 * from.
 */
#include "commands/store_frame.hpp"

namespace qlm::commands {

fw::Json pay_error_record(const pay::PayError& error) { return fw::Json(pay::serialize_pay_error(error)); }

[[nodiscard]] fw::CommandResult pay_failure(const pay::PayError& error) {
  return std::unexpected(pay_error_record(error));
}

fw::CommandDecl store_command(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, fw::CommandKind::async, std::move(params), std::move(body),
          pay_error_record(pay::pay_error_message(pay::pay_code::unavailable))};
}

// Callers must test for null before queuing work, and the command has to declare its PayState
// under the key "state".
std::shared_ptr<pay::PayState> gated_pay_state(const fw::Call& call) {
  auto state = call.state<pay::PayState>("state");
  if (!state->payments_enabled) return nullptr;
  return state;
}

}  // namespace qlm::commands
