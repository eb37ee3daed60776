#include "game_modules/module_error_body.hpp"
#include "platform/json_read.hpp"

#include <array>
#include <nlohmann/json.hpp>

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
  ModuleErrorBody out;
  const auto value = platform::read_json(body).value_or(nlohmann::json());
  if (!value.is_object()) return out;
  if (const auto code = value.find("code"); code != value.end() && code->is_string()) {
    const auto& text = code->get_ref<const std::string&>();
    if (is_module_error_code(text)) out.code = text;
  }
  if (const auto status = value.find("status"); status != value.end() && status->is_string()) {
    out.invite_status = normalize_invite_status(status->get_ref<const std::string&>());
  }
  return out;
}

}  // namespace qlm::game_modules
