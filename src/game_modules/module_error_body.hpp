#pragma once
// The error body of a game module: a machine code and, for invite errors, the invite's status.
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "app/service_failure.hpp"

namespace qlm::game_modules {

// The nine invite statuses map to themselves (exact); every other text becomes "closed".
std::string normalize_invite_status(std::string_view status);

// 1 to 64 characters: an upper-case letter A-Z, then upper-case letters, digits or "_".
bool is_module_error_code(std::string_view code) noexcept;

// What of a module's error body is the module's own, beside its code: for invite errors, the
// invite's status under "status". A member of the wrong type is dropped alone.
struct ModuleFailureMembers {
  static constexpr app::Presence code_reads = app::Presence::lenient;
  std::optional<std::string> invite_status;  // normalised
};

// The code only when it is a module error code.
using ModuleErrorBody = app::FailureBody<ModuleFailureMembers>;

// A body that does not parse counts as one without members.
ModuleErrorBody parse_module_error_body(std::string_view body);

}  // namespace qlm::game_modules

template <>
struct qlm::app::RecordForm<qlm::game_modules::ModuleFailureMembers> {
  using M = qlm::game_modules::ModuleFailureMembers;
  static constexpr std::string_view name = "ModuleErrorBody";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{lenient("status", &M::invite_status)};
};
