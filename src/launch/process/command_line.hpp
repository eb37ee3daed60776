#pragma once
// The one command line of every game program the launcher starts (the starter and the game
// itself): a quoted program path and the arguments, each value refused when the line cannot
// carry it unchanged, so no argument can be split, merged or re-quoted by the receiving side.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::launch {

inline constexpr std::string_view kGameArgumentInvalid = "GAME_ARGUMENT_INVALID";

// The line, wiped when dropped (it may carry a ticket or an exchange code), or
// "GAME_ARGUMENT_INVALID" (nothing logged here; the callers log).
[[nodiscard]] std::expected<platform::SecretText, app::CodedError> build_game_command_line(
    std::string_view program, const std::vector<std::string>& arguments);

}  // namespace qlm::launch
