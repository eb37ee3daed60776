#include "qlmid/error_mapping.hpp"

#include <algorithm>

#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

namespace {

std::optional<std::string> bounded_text(const std::optional<std::string>& text, std::size_t max_bytes) {
  if (!text || text->size() > max_bytes) return std::nullopt;
  return text;
}

std::optional<std::string> reason_text(const std::optional<std::string>& value) {
  auto text = bounded_text(value, 64);
  if (!text || text->empty() || !std::ranges::all_of(*text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      })) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> rule_text(const std::optional<std::string>& text) {
  if (text && (*text == "characters" || *text == "separators" || *text == "length" || *text == "script")) {
    return text;
  }
  return std::nullopt;
}

// Each text is taken or dropped on its own.
AccountErrorDetails take_details(AccountErrorDetails details) {
  details.until = bounded_text(details.until, 64);
  details.email_masked = bounded_text(details.email_masked, 64);
  details.reason = reason_text(details.reason);
  details.terms_version = bounded_text(details.terms_version, 64);
  details.privacy_version = bounded_text(details.privacy_version, 64);
  details.rule = rule_text(details.rule);
  return details;
}

}  // namespace

std::optional<WireError> read_wire_error(std::string_view body) { return decode_reply_body<WireError>(body); }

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
