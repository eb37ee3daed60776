#pragma once
// The frame every store command runs in: the payment state and the arguments read, payments
// switched off refused before any work is handed on, the body on the blocking pool, its record
// or its PayError written back, and PAY_UNAVAILABLE when the blocking work fails.
#include <expected>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/record_codec.hpp"
#include "framework/command.hpp"
#include "pay/pay_state.hpp"
#include "pay/store_gate.hpp"

namespace qlm::commands {

fw::Json pay_error_record(const pay::PayError& error);
[[nodiscard]] fw::CommandResult pay_failure(const pay::PayError& error);
[[nodiscard]] inline fw::CommandResult pay_failure(std::string_view code) {
  return pay_failure(pay::pay_error_message(code));
}

// An asynchronous store command: its blocking work that aborts answers PAY_UNAVAILABLE.
fw::CommandDecl store_command(std::string_view name, std::vector<fw::Param> params, fw::Body body);

// The record of a body's success through `to_json`, or its PayError. A record that cannot be
// written as JSON fails the call with the writer's text: it is never answered as a success.
template <class T, class F>
[[nodiscard]] fw::CommandResult pay_answer(const pay::PayResult<T>& result, F&& to_json) {
  if (!result) return pay_failure(result.error());
  auto written = to_json(*result);
  if constexpr (requires {
                  written.has_value();
                  written.error().message;
                }) {
    if (!written) return std::unexpected(fw::Json(written.error().message));
    return fw::Json(std::move(*written));
  } else {
    return fw::Json(std::move(written));
  }
}
[[nodiscard]] inline fw::CommandResult pay_answer_null(const pay::PayResult<void>& result) {
  if (!result) return pay_failure(result.error());
  return fw::Json(nullptr);
}

// The payment state of the call (`state`), or none while payments are switched off.
std::shared_ptr<pay::PayState> gated_pay_state(const fw::Call& call);

// Writes any record of the codec, or answers the writer's error.
template <class T>
[[nodiscard]] std::expected<nlohmann::ordered_json, app::RecordError> to_record_json(const T& value) {
  return app::to_json_value(value);
}

}  // namespace qlm::commands
