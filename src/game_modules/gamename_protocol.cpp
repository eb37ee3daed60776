/*
 * Carries out one exchange with the in-game name service and reduces whatever comes back to a
 * small checked JSON value or a GameNameError. send_gamename_request takes the wire form from
 * gamename_request, sends it with the bearer token, and passes a 200 or 201 body to
 * parse_gamename_response. For other statuses the body is read by parse_gamename_error_body, and
 * status_code chooses the reported code. The sender calls neither normalize_game_name nor
 * check_gamename_request, so a caller that relies on those rules applies them first.
 */
#include "game_modules/gamename_protocol.hpp"

#include "app/log_writer.hpp"
#include "app/record_codec.hpp"
#include "app/service_failure.hpp"
#include "game_modules/module_bearer.hpp"
#include "game_modules/module_error_body.hpp"
#include "game_modules/module_http.hpp"
#include "game_modules/text_rules.hpp"
#include "text/unicode_text.hpp"
#include "platform/json_read.hpp"

// A name failure toward the interface: "code", "status", then the others only when present.
template <>
struct qlm::app::RecordForm<qlm::game_modules::GameNameError> {
  using T = qlm::game_modules::GameNameError;
  static constexpr std::string_view name = "GameNameError";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple_cat(service_failure_fields(),
                     std::tuple{omitted("retryAfterSecs", &T::retry_after_secs), omitted("rule", &T::rule)});
};

namespace qlm::game_modules {
namespace {

// What of the name service's error body is its own, beside its code: the rule a refused name
// broke, under "details". A member of the wrong type is dropped alone.
struct GameNameDetails {
  std::optional<std::string> rule;
};
struct GameNameFailureMembers {
  static constexpr app::Presence code_reads = app::Presence::lenient;
  std::optional<GameNameDetails> details;
};

}  // namespace
}  // namespace qlm::game_modules

// A specialisation cannot be declared inside the unrelated namespace of the types it describes, so
// that namespace is closed above and reopened below. Both forms must also stand before
// parse_gamename_error_body, whose call to read_failure_body uses them.
template <>
struct qlm::app::RecordForm<qlm::game_modules::GameNameDetails> {
  using D = qlm::game_modules::GameNameDetails;
  static constexpr std::string_view name = "GameNameDetails";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{lenient("rule", &D::rule)};
};
template <>
struct qlm::app::RecordForm<qlm::game_modules::GameNameFailureMembers> {
  using M = qlm::game_modules::GameNameFailureMembers;
  static constexpr std::string_view name = "GameNameErrorBody";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{lenient("details", &M::details)};
};

namespace qlm::game_modules {
namespace {

using platform::json_has;
using platform::json_member;

using nlohmann::json;
using Kind = GameNameOperation::Kind;

constexpr std::size_t kGameNameBodyLimit = 16'384;

// Each operation's whole exchange; the client waits as long as the longest of them.
std::chrono::milliseconds gamename_time_limit(Kind kind) {
  return kind == Kind::claim ? std::chrono::seconds(15) : std::chrono::seconds(10);
}

SharedModuleClient& gamename_client() {
  // Created on the first call and then shared by all three operations for the rest of the process.
  static SharedModuleClient client(
      {std::chrono::seconds(5), std::chrono::seconds(10), kGameNameBodyLimit, std::chrono::seconds(15)});
  return client;
}

std::unexpected<GameNameError> fail(std::string_view code, std::uint16_t status) {
  return std::unexpected(game_name_error(code, status));
}

// An unsigned integer without sign, fraction or exponent, from 1 to 32.
std::optional<std::uint64_t> rule_length(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;  // a fraction or an exponent reads as a float
  // An unsigned value above the int64 range turns negative in this conversion, so
  // 18446744073709551615 becomes -1 and the range test refuses it.
  const auto n = value.get<std::int64_t>();
  if (n < 1 || n > 32) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

// Checks the shape of the word, not whether the set is known. "emoji-2" passes here, while "ASCII"
// and "2-emoji" do not.
bool is_charset_form(const std::string& text) {
  if (text.empty() || text.size() > 32 || text[0] < 'a' || text[0] > 'z') return false;
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// The status decides, and the body's code refines only 403 and 409. A 403 without a code compares
// unequal and becomes MODULE_SESSION_REQUIRED, and a 409 with an unexpected code becomes UNKNOWN.
// A code sent with a 422 has no effect.
std::string status_code(std::uint16_t status, const std::optional<std::string>& code) {
  switch (status) {
    case 400:
      return "VALIDATION_FAILED";
    case 401:
      return "UNAUTHORIZED";
    case 403:
      return code == "ACCOUNT_INELIGIBLE" ? "ACCOUNT_INELIGIBLE" : "MODULE_SESSION_REQUIRED";
    case 404:
      return "GAMENAME_NOT_SERVED";
    case 409:
      if (code == "NAME_ALREADY_SET" || code == "NAME_TAKEN") return *code;
      return "UNKNOWN";
    case 413:
      return "PAYLOAD_TOO_LARGE";
    case 422:
      return "NAME_INVALID";
    case 429:
      return "RATE_LIMITED";
    default:
      break;
  }
  if (status >= 500 && status <= 599) return "SERVER_UNAVAILABLE";
  return "UNKNOWN";
}

std::optional<fw::Json> parse_state(const json& reply) {
  // The key "name" must exist, though its value may be null. The test also guards the lookup
  // below, because operator[] on a const json must not be given a missing key.
  if (!json_member(reply, "changeable").is_boolean() || !json_has(reply, "name")) return std::nullopt;
  const json& name = reply["name"];
  if (!name.is_null() && !(name.is_string() && is_valid_game_name(name.get_ref<const std::string&>()))) {
    return std::nullopt;
  }
  fw::Json out = fw::Json::object();
  out["name"] = name.is_null() ? fw::Json(nullptr) : fw::Json(name.get<std::string>());
  if (json_has(reply, "rules")) {
    const json& rules = reply["rules"];
    if (!rules.is_object()) return std::nullopt;
    const auto min = rule_length(json_member(rules, "minLength"));
    const auto max = rule_length(json_member(rules, "maxLength"));
    const json& charset = json_member(rules, "charset");
    if (!min || !max || !charset.is_string() || !is_charset_form(charset.get_ref<const std::string&>())) {
      return std::nullopt;
    }
    const auto& set = charset.get_ref<const std::string&>();
    const bool known = set == "ascii-alphanumeric" || set == "ascii-alphanumeric-underscore" ||
                       set == "unicode-letters-digits";
    // Well-formed rules that cannot be used are dropped while the state itself stands: an unknown
    // charset, or a minimum of 5 with a maximum of 3, gives a reply without "rules". Malformed
    // rules have already refused the whole reply above.
    if (known && *min <= *max) {
      fw::Json kept = fw::Json::object();
      kept["minLength"] = *min;
      kept["maxLength"] = *max;
      kept["charset"] = set;
      out["rules"] = std::move(kept);
    }
  }
  return out;
}

// The two members must agree: a free name may not carry a reason, and an unavailable one needs a
// reason in the form of a module error code.
std::optional<fw::Json> parse_availability(const json& reply) {
  const json& available = json_member(reply, "available");
  if (!available.is_boolean()) return std::nullopt;
  if (available.get<bool>()) {
    if (json_has(reply, "reason")) return std::nullopt;
    return fw::Json{{"available", true}};
  }
  const json& reason = json_member(reply, "reason");
  if (!reason.is_string() || !is_module_error_code(reason.get_ref<const std::string&>())) return std::nullopt;
  const auto& code = reason.get_ref<const std::string&>();
  fw::Json out = fw::Json::object();
  out["available"] = false;
  // The interface sees just three reasons; any other well-formed code is folded into NAME_INVALID.
  out["reason"] = code == "NAME_TAKEN" || code == "NAME_RESERVED" ? code : std::string("NAME_INVALID");
  return out;
}

}  // namespace

std::string_view gamename_log_name(Kind kind) noexcept {
  switch (kind) {
    case Kind::state:
      return "getGameName";
    case Kind::availability:
      return "checkGameNameAvailability";
    case Kind::claim:
      break;
  }
  return "claimGameName";
}

GameNameError game_name_error(std::string_view code, std::uint16_t status) {
  return {std::string(code), status, {}, {}};
}

fw::Json serialize_game_name_error(const GameNameError& error) {
  // A record that cannot be written as JSON comes out as an empty object.
  return app::to_json_value(error).value_or(fw::Json::object());
}

GameNameRequest gamename_request(const GameNameOperation& o) {
  switch (o.kind) {
    case Kind::state:
      return {"GET", "/gamename/v1", std::nullopt};
    case Kind::availability:
      return {"POST", "/gamename/v1/availability", json{{"name", o.name}}};
    case Kind::claim:
      break;
  }
  return {"POST", "/gamename/v1/claim", json{{"name", o.name}}};
}

// A name that normalisation would change is refused here, not corrected. The limit covers the
// whole JSON body: {"name":""} takes 11 bytes, which leaves 1013 for a name that needs no escapes.
bool check_gamename_request(const GameNameOperation& o) {
  if (o.kind == Kind::state) return true;
  const auto normal = text::to_nfc(o.name);
  if (!normal || *normal != o.name) return false;
  return gamename_request(o).body->dump().size() <= 1024;
}

std::optional<std::string> normalize_game_name(std::string_view text) {
  auto normal = text::to_nfc(text);
  if (!normal) return std::nullopt;
  const auto chars = text::utf8_scalars(*normal);
  // Counted after composition, so an "e" followed by a combining acute accent counts as one code
  // point and not two.
  if (!chars || chars->size() > 64) return std::nullopt;
  return normal;
}

// Lengths are 1 to 32 code points, not bytes. The text is not normalised here, so a decomposed
// letter counts its marks separately.
bool is_valid_game_name(std::string_view text) {
  const auto chars = text::utf8_scalars(text);
  if (!chars || chars->empty() || chars->size() > 32) return false;
  int marks_in_row = 0;
  for (std::size_t i = 0; i < chars->size(); ++i) {
    const char32_t c = (*chars)[i];
    const auto group = text::category_group(c);
    if (group == text::CategoryGroup::other) return false;
    if (group == text::CategoryGroup::separator) {
      // The plain space is the one separator allowed, and not at either end. Several in a row
      // inside the name pass.
      if (c != U' ' || i == 0 || i + 1 == chars->size()) return false;
    }
    if (group == text::CategoryGroup::mark) {
      // A mark needs a character before it that is not a space. A letter with two marks passes and
      // a third mark refuses the name; the next character that is not a mark starts the count
      // again.
      if (i == 0 || (*chars)[i - 1] == U' ' || ++marks_in_row > 2) return false;
    } else {
      marks_in_row = 0;
    }
  }
  return true;
}

// An unreadable body gives an empty result, not a failure, so the caller can still classify the
// answer by its status. Code and rule are filtered separately, and an unknown rule word is dropped
// without losing the code.
GameNameErrorBody parse_gamename_error_body(std::string_view body) {
  const auto read = app::read_failure_body<GameNameFailureMembers>(body, app::JsonTreeLimits{});
  GameNameErrorBody out;
  if (!read) return out;
  if (read->code && is_module_error_code(*read->code)) out.code = read->code;
  if (const auto rule = read->details ? read->details->rule : std::nullopt;
      rule && (*rule == "length" || *rule == "charset" || *rule == "reserved")) {
    out.rule = rule;
  }
  return out;
}

std::optional<fw::Json> parse_gamename_response(const GameNameOperation& o, const json& reply) {
  if (!reply.is_object()) return std::nullopt;
  switch (o.kind) {
    case Kind::state:
      return parse_state(reply);
    case Kind::availability:
      return parse_availability(reply);
    case Kind::claim:
      break;
  }
  // A claim must answer with a real name, whereas the state reply may hold null. The name is
  // returned as the service sent it and is not compared with the one asked for.
  const json& name = json_member(reply, "name");
  if (!name.is_string() || !is_valid_game_name(name.get_ref<const std::string&>())) return std::nullopt;
  return fw::Json{{"name", name.get<std::string>()}};
}

[[nodiscard]] std::expected<fw::Json, GameNameError> send_gamename_request(std::string_view base,
                                                                           std::string_view access_token,
                                                                           const GameNameOperation& o) {
  const GameNameRequest wire = gamename_request(o);
  auto client = gamename_client().get();
  // Status 0 marks a failure that has no HTTP answer behind it.
  if (!client) return fail("SERVER_UNAVAILABLE", 0);
  const std::string body = wire.body ? wire.body->dump() : std::string();
  BearerRequest request;
  request.method = wire.method == "POST" ? platform::HttpMethod::Post : platform::HttpMethod::Get;
  request.url = std::string(base) + wire.path;
  request.access_token = access_token;
  if (wire.body) request.json_body = body;
  request.total_timeout = gamename_time_limit(o.kind);
  auto sent = send_bearer_request(**client, request);
  // When the send itself fails, its code and status are passed on and the log line below is not
  // written.
  if (!sent) return fail(sent.error().code, sent.error().status);
  const auto status = status_u16(sent->status);
  const auto retry_after = printable_header(*sent, "Retry-After");
  if (status == 200 || status == 201) {
    // Only a claim may answer 201; for the two other operations it counts as a broken reply even
    // if the body would parse.
    if (status == 201 && o.kind != Kind::claim) return fail("INVALID_RESPONSE", 201);
    const auto reply = platform::read_json(sent->body);
    if (!reply) return fail("INVALID_RESPONSE", status);
    auto value = parse_gamename_response(o, *reply);
    if (!value) return fail("INVALID_RESPONSE", status);
    return std::move(*value);
  }
  // Every status other than 200 and 201 arrives here, so a 204 is reported as UNKNOWN.
  const auto fields = parse_gamename_error_body(sent->body);
  GameNameError error = game_name_error(status_code(status, fields.code), status);
  // The line names the operation, status and code, but neither the requested name nor the token.
  app::append_launcher_log("gamename " + std::string(gamename_log_name(o.kind)) + ": answered " +
                           std::to_string(status) + " " + error.code);
  if (error.code == "RATE_LIMITED") error.retry_after_secs = parse_retry_after(retry_after);
  // status_code gives NAME_INVALID for a 422 alone. A rule that was missing or unknown is reported
  // as "other", so this error always carries a rule.
  if (error.code == "NAME_INVALID") error.rule = fields.rule.value_or("other");
  return std::unexpected(std::move(error));
}

}  // namespace qlm::game_modules
