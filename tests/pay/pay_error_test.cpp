/*
 * Checks how three kinds of failure become pay errors: answers of the pay service, errors from the
 * account client's token calls, and codes the launcher raises itself. A service answer enters
 * map_pay_server_error as status, body text and retry seconds, and serialize_pay_error turns the
 * result into JSON. Token errors go through map_token_error, which carries the status over but
 * treats the wait time differently. The tests share no state and open no connection.
 */
#include "pay/pay_error.hpp"

#include <gtest/gtest.h>

namespace qlm::pay {
namespace {

// One service answer and the JSON it must become. The comparison is on text, so key order counts:
// code, status, then details or retryAfterSecs.
struct ServerCase {
  std::uint16_t status;
  std::string body;
  std::optional<std::uint64_t> retry_after;
  std::string expected_json;
};

// A code is kept only if the mapping accepts it from the service, matched with case. Otherwise the
// status picks one: SOMETHING_NEW becomes PAY_UNAVAILABLE with 503 but PAY_REQUEST_FAILED with
// 409. PAY_UNAVAILABLE in the body of a 400 is replaced too, so a body cannot choose that code.
TEST(PayErrorTest, MapsServiceAnswersByCodeStatusAndDetails) {
  // Details are filtered field by field and renamed to camel case. A credit count of 1000000000
  // stays while 1000000001 is dropped, as are -1, 10.0, 1e3 and the string "10". When nothing is
  // left, the details key is omitted instead of being written as an empty object. A string or an
  // array in place of the details object costs the code as well.
  const std::vector<ServerCase> cases = {
      {404, R"({"code":"NOT_FOUND"})", {}, R"({"code":"NOT_FOUND","status":404})"},
      {409, R"({"code":"SOMETHING_NEW"})", {}, R"({"code":"PAY_REQUEST_FAILED","status":409})"},
      {503, R"({"code":"SOMETHING_NEW"})", {}, R"({"code":"PAY_UNAVAILABLE","status":503})"},
      {499, "", {}, R"({"code":"PAY_REQUEST_FAILED","status":499})"},
      {500, "", {}, R"({"code":"PAY_UNAVAILABLE","status":500})"},
      {502, "<html>bad gateway</html>", {}, R"({"code":"PAY_UNAVAILABLE","status":502})"},
      {400, R"({"code":"PAY_UNAVAILABLE"})", {}, R"({"code":"PAY_REQUEST_FAILED","status":400})"},
      {404, R"({"code":"not_found"})", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      {404, R"({"code":null})", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      // Unreadable bodies: no details even when the body held some.
      {404, R"({"code":5,"details":{"open":1}})", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      {404,
       R"({"code":"NOT_FOUND","code":"NOT_FOUND"})",
       {},
       R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      {404, R"({"code":"NOT_FOUND"} x)", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      {409,
       R"({"code":"INSUFFICIENT_CREDITS","details":"x"})",
       {},
       R"({"code":"PAY_REQUEST_FAILED","status":409})"},
      {409,
       R"({"code":"INSUFFICIENT_CREDITS","details":[1]})",
       {},
       R"({"code":"PAY_REQUEST_FAILED","status":409})"},
      {409,
       R"({"details":{"balance_credits":10,"price_credits":50}})",
       {},
       R"({"code":"PAY_REQUEST_FAILED","status":409,"details":{"balanceCredits":10,"priceCredits":50}})"},
      {409,
       R"({"code":"DONATION_CAP_REACHED","details":{"used_credits":1000000000,"cap_credits":1000000001}})",
       {},
       R"({"code":"DONATION_CAP_REACHED","status":409,"details":{"usedCredits":1000000000}})"},
      {409,
       R"({"code":"TOO_MANY_OPEN_CHARGES","details":{"open":-1,"max":10.0,"used_credits":1e3,"cap_credits":"10"}})",
       {},
       R"({"code":"TOO_MANY_OPEN_CHARGES","status":409})"},
      {409, R"({"details":{"state":"processing"}})", {}, R"({"code":"PAY_REQUEST_FAILED","status":409})"},
      {409,
       R"({"code":"PAYMENT_NOT_CANCELLABLE","details":{"state":"paid","other":1}})",
       {},
       R"({"code":"PAYMENT_NOT_CANCELLABLE","status":409,"details":{"state":"paid"}})"},
      {409, R"({"details":{"other":1}})", {}, R"({"code":"PAY_REQUEST_FAILED","status":409})"},
      {429, R"({"code":"RATE_LIMITED"})", 3600,
       R"({"code":"RATE_LIMITED","status":429,"retryAfterSecs":900})"},
      {429, R"({"code":"RATE_LIMITED"})", 12, R"({"code":"RATE_LIMITED","status":429,"retryAfterSecs":12})"},
      // The array form: the code, then optionally the details.
      {404, R"(["NOT_FOUND"])", {}, R"({"code":"NOT_FOUND","status":404})"},
      {404, R"([])", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      {404, R"(["NOT_FOUND",null,1])", {}, R"({"code":"PAY_REQUEST_FAILED","status":404})"},
      // Nested details are fine; a repeated member keeps the later value.
      {409,
       R"({"code":"INSUFFICIENT_CREDITS","details":{"x":[{"y":null}],"balance_credits":1,"balance_credits":7}})",
       {},
       R"({"code":"INSUFFICIENT_CREDITS","status":409,"details":{"balanceCredits":7}})"},
  };
  // A wait of 3600 seconds comes out as 900 and one of 12 stays 12, so the cap only shortens.
  for (const auto& c : cases) {
    const auto error = map_pay_server_error(c.status, c.body, c.retry_after);
    EXPECT_EQ(serialize_pay_error(error).dump(), c.expected_json) << c.body;
  }
}

TEST(PayErrorTest, ErrorBodyNestingIsLimitedTo127Levels) {
  // Builds a body of exactly depth levels: the outer object and the details object take two, and
  // arrays fill the rest, 125 of them for 127. The depth must be at least 2, since a negative
  // count cast to size_t would ask for a huge string.
  const auto nested = [](int depth) {
    // The outer object counts as one level.
    std::string inner(static_cast<std::size_t>(depth - 2), '[');
    // Equal numbers of opening and closing brackets keep the body well formed, so only its depth
    // can make it fail.
    inner += std::string(static_cast<std::size_t>(depth - 2), ']');
    return R"({"code":"NOT_FOUND","details":{"x":)" + inner + "}}";
  };
  EXPECT_EQ(map_pay_server_error(404, nested(127), {}).code, "NOT_FOUND");
  // One level more loses the NOT_FOUND code too, because the whole body then counts as unreadable.
  EXPECT_EQ(map_pay_server_error(404, nested(128), {}).code, "PAY_REQUEST_FAILED");
}

TEST(PayErrorTest, EveryListedCodePassesThrough) {
  for (const char* code : {"INTERNAL", "GAME_UNKNOWN", "CARD_MODE_MISMATCH", "IDEMPOTENCY_IN_PROGRESS",
                           "USDT_WALLET_REQUIRED", "WALLET_IN_USE", "SPENDING_PAUSED", "PSP_UNAVAILABLE"}) {
    // An unlisted code would turn into PAY_REQUEST_FAILED at status 409, so getting the same text
    // back proves that the code is known.
    EXPECT_EQ(map_pay_server_error(409, std::string(R"({"code":")") + code + "\"}", {}).code, code);
  }
}

// The lookup is case-sensitive: rate_limited misses the RATE_LIMITED rule and ends as
// PAY_UNAVAILABLE.
TEST(PayErrorTest, MapsTokenErrorsOfTheAccountClient) {
  struct Case {
    std::string account_code;
    // Empty when the error came without an HTTP status; the pay error then carries 0.
    std::optional<std::uint16_t> status;
    std::string pay_code;
  };
  const std::vector<Case> cases = {
      {"RATE_LIMITED", 429, "RATE_LIMITED"},
      {"CLIENT_NETWORK", {}, "PAY_NETWORK"},
      {"CLIENT_NO_SESSION", {}, "PAY_NO_SESSION"},
      {"AUTH_UNAUTHORIZED", 401, "PAY_NO_SESSION"},
      {"AUTH_REFRESH_INVALID", 401, "PAY_NO_SESSION"},
      {"CLIENT_BAD_RESPONSE", {}, "PAY_BAD_RESPONSE"},
      {"AUTH_CONSENT_REQUIRED", 403, "PAY_ACCOUNT_RESTRICTED"},
      {"AUTH_SESSION_RESTRICTED", 403, "PAY_ACCOUNT_RESTRICTED"},
      {"TICKET_ACCOUNT_INELIGIBLE", 403, "PAY_ACCOUNT_RESTRICTED"},
      {"EMAIL_VERIFICATION_REQUIRED", 403, "PAY_ACCOUNT_RESTRICTED"},
      {"CLIENT_STORE", {}, "PAY_UNAVAILABLE"},
      {"rate_limited", {}, "PAY_UNAVAILABLE"},
  };
  for (const auto& c : cases) {
    const auto error =
        map_token_error(qlmid::AccountError{{c.account_code, c.status.value_or(0)}, std::nullopt});
    EXPECT_EQ(error.code, c.pay_code) << c.account_code;
    EXPECT_EQ(error.status, c.status.value_or(0)) << c.account_code;
    EXPECT_FALSE(error.details);
  }
  qlmid::AccountErrorDetails details;
  details.retry_after = 1200;  // not capped here
  // The 1200 seconds exceed the 900 that a service answer is cut to, so this check fails if both
  // mappings come to share one cap.
  const auto limited = map_token_error(qlmid::AccountError{{"RATE_LIMITED", 429}, details});
  EXPECT_EQ(limited.retry_after_secs, 1200u);
}

TEST(PayErrorTest, LauncherErrorsAndUncertainOutcomes) {
  // An error built from a code alone has status 0, as no HTTP answer stands behind it.
  EXPECT_EQ(serialize_pay_error(pay_error_message("PAY_DISABLED")).dump(),
            R"({"code":"PAY_DISABLED","status":0})");
  for (const char* code :
       {"INTERNAL", "PAY_NETWORK", "PAY_UNAVAILABLE", "PAY_BAD_RESPONSE", "IDEMPOTENCY_IN_PROGRESS"})
    EXPECT_TRUE(is_uncertain_outcome(code)) << code;
  // The match is exact: lower case, a trailing space or an empty code does not count.
  // PAY_OUTCOME_UNKNOWN is not in the set either, despite its name.
  for (const char* code : {"INSUFFICIENT_CREDITS", "PAY_OUTCOME_UNKNOWN", "internal", "PAY_NETWORK ", ""})
    EXPECT_FALSE(is_uncertain_outcome(code)) << code;
}

}  // namespace
}  // namespace qlm::pay
