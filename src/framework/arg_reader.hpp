#pragma once
// Reads a command's parameters from its invocation, in declaration order, with the framework's
// failure texts. Reading stops at the first parameter that cannot be read.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/invocation.hpp"

namespace qlm::fw {

struct ReadParams {
  std::vector<Json> values;
  std::vector<std::shared_ptr<void>> states;
};

// On failure, the framework text that answers the call.
[[nodiscard]] std::expected<ReadParams, std::string> read_params(const CommandDecl& decl,
                                                                 const Invocation& inv,
                                                                 const StateRegistry& states);

// The framework texts, exposed for tests.
std::string missing_key_text(std::string_view command, std::string_view key);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view message);
std::string state_not_managed_text(std::string_view command, std::string_view param_name);
// The JSON reader's message for `value` read as `type`, or empty when it reads.
std::string reader_message(const Json& value, ParamType type);

}  // namespace qlm::fw
