#pragma once
// The error body of a game module: a machine code and, for invite errors, the invite's status.
#include <optional>
#include <string>
#include <string_view>

namespace qlm::game_modules {

// The nine invite statuses map to themselves (exact); every other text becomes "closed".
std::string normalize_invite_status(std::string_view status);

// 1 to 64 characters: an upper-case letter A-Z, then upper-case letters, digits or "_".
bool is_module_error_code(std::string_view code) noexcept;

struct ModuleErrorBody {
  std::optional<std::string> code;
  std::optional<std::string> invite_status;  // normalised
};

// A body that does not parse counts as one without members.
ModuleErrorBody parse_module_error_body(std::string_view body);

}  // namespace qlm::game_modules
