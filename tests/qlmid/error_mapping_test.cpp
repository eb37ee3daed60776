#include "qlmid/error_mapping.hpp"

#include <gtest/gtest.h>

namespace qlm::qlmid {
namespace {

struct MappingCase {
  const char* name;
  std::uint16_t status;
  std::optional<std::uint64_t> retry_after;
  std::string body;
  const char* expected;
};

TEST(ErrorMapping, ReplyToAccountErrorJson) {
  const std::string long_code(65, 'A');
  const std::string until_65(65, 'u');
  const MappingCase cases[] = {
      {"html 500", 500, std::nullopt, "<html>oops</html>", R"({"code":"UNKNOWN","status":500})"},
      {"html 500 with retry-after", 500, 30, "<html>",
       R"({"code":"UNKNOWN","status":500,"details":{"retryAfter":30}})"},
      {"429 capped", 429, 5000, "", R"({"code":"UNKNOWN","status":429,"details":{"retryAfter":900}})"},
      {"detail beats header", 429, 10, R"({"code":"RATE","details":{"retry_after":20}})",
       R"({"code":"RATE","status":429,"details":{"retryAfter":20}})"},
      {"string detail leaves header", 429, 10, R"({"code":"RATE","details":{"retry_after":"20"}})",
       R"({"code":"RATE","status":429,"details":{"retryAfter":10}})"},
      {"zero retry", 429, std::nullopt, R"({"code":"RATE","details":{"retry_after":0}})",
       R"({"code":"RATE","status":429,"details":{"retryAfter":0}})"},
      {"lower-case code", 400, std::nullopt, R"({"code":"bad_code"})", R"({"code":"UNKNOWN","status":400})"},
      {"hyphen code", 400, std::nullopt, R"({"code":"BAD-CODE"})", R"({"code":"UNKNOWN","status":400})"},
      {"65-character code", 400, std::nullopt, R"({"code":")" + long_code + R"("})",
       R"({"code":"UNKNOWN","status":400})"},
      {"unknown well-formed code", 409, std::nullopt, R"({"code":"SOMETHING_NEW_42"})",
       R"({"code":"SOMETHING_NEW_42","status":409})"},
      {"attempts bounds", 401, std::nullopt, R"({"code":"X","details":{"attempts_remaining":4294967295}})",
       R"({"code":"X","status":401,"details":{"attemptsRemaining":4294967295}})"},
      {"attempts too large or negative dropped", 401, std::nullopt,
       R"({"code":"X","details":{"attempts_remaining":4294967296,"reason":"locked"}})",
       R"({"code":"X","status":401,"details":{"reason":"locked"}})"},
      {"until of 65 bytes dropped alone", 403, std::nullopt,
       R"({"code":"X","details":{"until":")" + until_65 + R"(","mfa_required":true}})",
       R"({"code":"X","status":403,"details":{"mfaRequired":true}})"},
      {"bad reasons, rule and flag dropped", 400, std::nullopt,
       R"({"code":"X","details":{"reason":"Upper","rule":"LENGTH","mfa_required":"true","attempts_remaining":-1}})",
       R"({"code":"X","status":400})"},
      {"empty reason dropped, good rule kept", 400, std::nullopt,
       R"({"code":"X","details":{"reason":"","rule":"separators","email_masked":"a***@b.c"}})",
       R"({"code":"X","status":400,"details":{"emailMasked":"a***@b.c","rule":"separators"}})"},
      {"every detail in interface order", 403, std::nullopt,
       R"({"code":"X","details":{"rule":"script","privacy_version":"p1","terms_version":"t1","until":"2026","email_masked":"","reason":"r_1","mfa_required":false,"attempts_remaining":2,"retry_after":5}})",
       R"({"code":"X","status":403,"details":{"retryAfter":5,"attemptsRemaining":2,"until":"2026","emailMasked":"","reason":"r_1","termsVersion":"t1","privacyVersion":"p1","mfaRequired":false,"rule":"script"}})"},
      {"details as array: unreadable", 400, std::nullopt, R"({"code":"GOOD","details":[]})",
       R"({"code":"UNKNOWN","status":400})"},
      {"details null", 400, std::nullopt, R"({"code":"GOOD","details":null})",
       R"({"code":"GOOD","status":400})"},
      {"details empty with header", 400, 7, R"({"code":"GOOD","details":{}})",
       R"({"code":"GOOD","status":400,"details":{"retryAfter":7}})"},
      {"unknown extra key", 400, std::nullopt, R"({"code":"GOOD","extra":[1,{"a":2}]})",
       R"({"code":"GOOD","status":400})"},
      {"code as number: unreadable", 400, std::nullopt, R"({"code":5})",
       R"({"code":"UNKNOWN","status":400})"},
      {"code given twice: unreadable", 400, std::nullopt, R"({"code":"A","code":"B"})",
       R"({"code":"UNKNOWN","status":400})"},
      {"array form", 400, std::nullopt, R"(["GOOD",{"reason":"x"}])",
       R"({"code":"GOOD","status":400,"details":{"reason":"x"}})"},
      {"empty code", 400, std::nullopt, R"({"code":""})", R"({"code":"UNKNOWN","status":400})"},
      {"trailing text: unreadable", 400, std::nullopt, R"({"code":"GOOD"} x)",
       R"({"code":"UNKNOWN","status":400})"},
      {"302 maps with its status", 302, std::nullopt, "", R"({"code":"UNKNOWN","status":302})"},
  };
  for (const auto& c : cases) {
    AccountResponse response{c.status, c.retry_after, c.body};
    const auto error = map_account_error_response(response);
    EXPECT_EQ(serialize_account_error(error).dump(), c.expected) << c.name;
  }
}

TEST(ErrorMapping, DeepNestingIsUnreadable) {
  auto nested = [](int depth) {
    return R"({"code":"GOOD","x":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
  };
  EXPECT_EQ(map_account_error_response({400, {}, nested(127)}).code, "GOOD");
  EXPECT_EQ(map_account_error_response({400, {}, nested(128)}).code, "UNKNOWN");
}

TEST(ErrorMapping, ClientErrorsCarryTheCodeAlone) {
  EXPECT_EQ(serialize_account_error(account_error_from_message(client_code::network)).dump(),
            R"({"code":"CLIENT_NETWORK"})");
  EXPECT_EQ(serialize_account_error(bad_response_error()).dump(), R"({"code":"CLIENT_BAD_RESPONSE"})");
}

}  // namespace
}  // namespace qlm::qlmid
