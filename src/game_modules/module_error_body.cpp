#include "game_modules/module_error_body.hpp"

#include <array>

namespace qlm::game_modules {

std::string normalize_invite_status(std::string_view status) {
  static constexpr std::array<std::string_view, 8> kKnown{"pending",    "accepted", "declined", "canceled",
                                                          "superseded", "expired",  "joined",   "failed"};
  for (const auto known : kKnown)
    if (status == known) return std::string(known);
  return "closed";
}

bool is_module_error_code(std::string_view code) noexcept {
  if (code.empty() || code.size() > 64 || code[0] < 'A' || code[0] > 'Z') return false;
  for (const char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

ModuleErrorBody parse_module_error_body(std::string_view body) {
  auto out =
      app::read_failure_body<ModuleFailureMembers>(body, app::JsonTreeLimits{}).value_or(ModuleErrorBody{});
  if (out.code && !is_module_error_code(*out.code)) out.code.reset();
  if (out.invite_status) out.invite_status = normalize_invite_status(*out.invite_status);
  return out;
}

}  // namespace qlm::game_modules
