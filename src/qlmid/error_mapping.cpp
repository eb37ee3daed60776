#include "qlmid/error_mapping.hpp"

#include <algorithm>

#include "qlmid/strict_json.hpp"

namespace qlm::qlmid {

namespace {

bool read_code(const nlohmann::json& value, WireError& out) {
  if (value.is_null()) {
    return true;
  }
  if (!value.is_string()) {
    return false;
  }
  out.code = value.get<std::string>();
  return true;
}

bool read_details(const nlohmann::json& value, WireError& out) {
  if (value.is_null()) {
    return true;
  }
  if (!value.is_object()) {
    return false;
  }
  out.details = value;
  return true;
}

std::optional<std::string> bounded_text(const nlohmann::json& value, std::size_t max_bytes) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const auto& text = value.get_ref<const std::string&>();
  return text.size() <= max_bytes ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::uint64_t> unsigned_integer(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>();
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::string> reason_text(const nlohmann::json& value) {
  auto text = bounded_text(value, 64);
  if (!text || text->empty() || !std::ranges::all_of(*text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      })) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> rule_text(const nlohmann::json& value) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text == "characters" || text == "separators" || text == "length" || text == "script") {
    return text;
  }
  return std::nullopt;
}

// Each detail is taken or dropped on its own.
AccountErrorDetails take_details(const nlohmann::json& details) {
  AccountErrorDetails out;
  auto member = [&](const char* key) { return find_member(details, key); };
  if (auto* v = member("retry_after")) {
    out.retry_after = unsigned_integer(*v);
  }
  if (auto* v = member("attempts_remaining")) {
    if (auto n = unsigned_integer(*v); n && *n <= 4'294'967'295ULL) {
      out.attempts_remaining = static_cast<std::uint32_t>(*n);
    }
  }
  if (auto* v = member("until")) out.until = bounded_text(*v, 64);
  if (auto* v = member("email_masked")) out.email_masked = bounded_text(*v, 64);
  if (auto* v = member("reason")) out.reason = reason_text(*v);
  if (auto* v = member("terms_version")) out.terms_version = bounded_text(*v, 64);
  if (auto* v = member("privacy_version")) out.privacy_version = bounded_text(*v, 64);
  if (auto* v = member("mfa_required"); v && v->is_boolean()) out.mfa_required = v->get<bool>();
  if (auto* v = member("rule")) out.rule = rule_text(*v);
  return out;
}

}  // namespace

std::optional<WireError> read_wire_error(std::string_view body) {
  auto parsed = parse_reply_json(body);
  if (!parsed) {
    return std::nullopt;
  }
  WireError out;
  if (parsed->is_array()) {
    if (parsed->size() != 2 || !read_code((*parsed)[0], out) || !read_details((*parsed)[1], out)) {
      return std::nullopt;
    }
    return out;
  }
  if (!parsed->is_object()) {
    return std::nullopt;
  }
  if (auto* code = find_member(*parsed, "code"); code && !read_code(*code, out)) {
    return std::nullopt;
  }
  if (auto* details = find_member(*parsed, "details"); details && !read_details(*details, out)) {
    return std::nullopt;
  }
  return out;
}

AccountError map_account_error_response(const AccountResponse& response) {
  const auto wire = read_wire_error(response.body);
  std::string code = "UNKNOWN";
  AccountErrorDetails details;
  if (wire) {
    if (wire->code && !wire->code->empty()) {
      code = *wire->code;
    }
    if (wire->details) {
      details = take_details(*wire->details);
    }
  }
  if (!details.retry_after) {
    details.retry_after = response.retry_after;
  }
  if (details.retry_after) {
    details.retry_after = std::min(*details.retry_after, max_retry_after_seconds);
  }
  return account_error_with_details(code, response.status, details);
}

}  // namespace qlm::qlmid
