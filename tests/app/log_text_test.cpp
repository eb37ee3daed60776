/*
 * Checks the text steps behind a log line: the UTC timestamp, the replacement of characters that
 * could break or disguise a line, and the removal of secrets. The tests call these functions
 * directly with tables of input and exact output, so no log file is involved. Sanitising works on
 * single characters, while redaction looks at URLs, field names and token shapes. Several rows pin
 * what must stay unchanged, since a rule that grows too broad would make logs useless.
 */
#include "app/log_text.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

// Second -1 must fall on the day before the epoch, so the split into days and seconds has to round
// down, not towards zero. 2000 is a leap year by the 400-year rule and 2100 is not by the 100-year
// rule; the last row for 9999 is the end of four-digit years.
TEST(LogTimestamp, FormatsUtcCalendarDates) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t millis;
    const char* text;
  } cases[] = {
      {1'700'000'000, 123, "2023-11-14T22:13:20.123Z"},
      {951'782'400, 0, "2000-02-29T00:00:00.000Z"},
      {0, 0, "1970-01-01T00:00:00.000Z"},
      {0, 999, "1970-01-01T00:00:00.999Z"},
      {-1, 0, "1969-12-31T23:59:59.000Z"},
      {253'402'300'799, 5, "9999-12-31T23:59:59.005Z"},
      {4'107'542'400, 0, "2100-03-01T00:00:00.000Z"},  // 2100 is no leap year
  };
  for (const auto& c : cases) EXPECT_EQ(format_log_timestamp(c.seconds, c.millis), c.text) << c.seconds;
}

// One space stands for one character, not one byte: "\r\n" gives two spaces, while the four bytes
// of U+E0020 give one. The literal with the zero-width space is split because a hex escape has no
// fixed length and would take the following "b" as another digit.
TEST(LogSanitizer, ReplacesControlAndInvisibleCharacters) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\r\nb", "a  b"},
      {"\xEF\xBB\xBF", " "},  // byte-order mark
      {"", ""},
      {"tab\there", "tab here"},
      {"nb\xC2\xA0sp", "nb\xC2\xA0sp"},  // U+00A0 passes
      {"\xC2\x85", " "},                 // U+0085 (C1 control)
      {"\xC2\xAD", " "},                 // soft hyphen
      {"a\xE2\x80\x8B"
       "b",
       "a b"},                    // zero-width space
      {"\xE2\x80\xAE", " "},      // right-to-left override
      {"\xF3\xA0\x80\xA0", " "},  // U+E0020, four bytes, one space
      {"\xF3\xA0\x84\x80", " "},  // U+E0100
      {"\xF0\x93\x90\xB0", " "},  // U+13430
      {"Ж日本 ok", "Ж日本 ok"},   // ordinary letters of any script
      {"\x7F", " "},
      {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},  // an invalid byte becomes U+FFFD
      {"  two  ", "  two  "},                  // no trimming or merging
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_log_text(c.in), c.out) << c.in;
}

// URLs lose user info, query and fragment but keep host and path. Elsewhere the field name stays
// and only its value goes. A value ends at its real closing quote: in `hunter\"2` the escaped
// quote belongs to the password, and stopping there would leave the `2` in the log. `code` is
// judged by its value, as it names both error codes and one-time codes.
TEST(LogRedaction, KeepsSecretsOutOfLoggedTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"GET https://user:pw@api.example/v1/login?code=123#frag failed",
       "GET https://api.example/v1/login failed"},
      {"http://127.0.0.1:3000/?token=abc", "http://127.0.0.1:3000/"},
      {"Authorization: Bearer eyJhbGciOi.x.y sent", "Authorization: Bearer [redacted] sent"},
      {"header bearer abc123", "header bearer [redacted]"},
      {R"({"email":"a@b","password":"hunter\"2","code":"AUTH_FAILED"})",
       R"({"email":"a@b","password":"[redacted]","code":"AUTH_FAILED"})"},
      {"refresh_token=r1&grant_type=refresh", "refresh_token=[redacted]&grant_type=refresh"},
      {"form code=987654 sent", "form code=[redacted] sent"},
      {"\"refreshToken\": \"abc\"", "\"refreshToken\": \"[redacted]\""},
      {"plain text with passwords mentioned", "plain text with passwords mentioned"},
      // Secret field names in every spelling, quoted or not.
      {R"({"device_token":"qlmd_x"})", R"({"device_token":"[redacted]"})"},
      {R"({"newPassword":"n3w","currentPassword":"0ld"})",
       R"({"newPassword":"[redacted]","currentPassword":"[redacted]"})"},
      {R"({"launchTicket":"t1","ticket":"t2"})", R"({"launchTicket":"[redacted]","ticket":"[redacted]"})"},
      {R"({'mfaCode': '123456', 'email_code': '246810'})",
       R"({'mfaCode': '[redacted]', 'email_code': '[redacted]'})"},
      {"X-QLM-Token: 0123abcd sent", "X-QLM-Token: [redacted] sent"},
      {"Cookie: qlm_token=0123abcd; other=1", "Cookie: qlm_token=[redacted]; other=1"},
      {"client-secret=s3 code_verifier=v4", "client-secret=[redacted] code_verifier=[redacted]"},
      // A JSON "code" holding an error code stays; one holding digits goes.
      {R"({"code":"AUTH_MFA_CODE_INVALID","status":401})",
       R"({"code":"AUTH_MFA_CODE_INVALID","status":401})"},
      {R"({"method":"totp","code":"123456"})", R"({"method":"totp","code":"[redacted]"})"},
      {"status code: 404", "status code: 404"},
      {"token_type: Bearer", "token_type: Bearer"},
      {"error code 500 from server", "error code 500 from server"},
      {"no such file C:/x", "no such file C:/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_log_secrets(c.in), c.out) << c.in;
}

// These go by shape alone, without a field name: a known `qlm?_` prefix and at least 43 characters
// after it. A letter directly in front does not protect the token, and a longer body, 86
// characters here, goes as a whole.
TEST(LogRedaction, TokenShapesGoWhereverTheyStand) {
  const std::string body(43, 'A');
  // Six characters plus 37 make 43 again, this time with digits, `-` and `_` in the body.
  const std::string mixed = "aZ09-_" + std::string(37, 'x');
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"refreshed with qlmr_" + body + " at start", "refreshed with [redacted] at start"},
      {"qlmd_" + mixed, "[redacted]"},
      {"ticket(qlmt_" + body + ")", "ticket([redacted])"},
      {"https://h.test/v1/links/qlml_" + body + "/confirm", "https://h.test/v1/links/[redacted]/confirm"},
      {"x" + std::string("qlmm_") + body, "x[redacted]"},
      {"qlmo_" + body + body, "[redacted]"},
      // Not of the shape: another prefix, too short.
      {"qlmz_" + body, "qlmz_" + body},
      {"qlmd_" + body.substr(1), "qlmd_" + body.substr(1)},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_log_secrets(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qlm::app
