/*
 * Checks the functions that clean or refuse text, identifiers, timestamps, locales, URLs, retry
 * delays and error bodies. A value that breaks a rule mostly comes back as an empty optional;
 * parse_retry_after falls back to a number instead, and an unknown invite status to a fixed word.
 * The tests share no state, so their order does not matter. Several limits are tested from both
 * sides, with a value that just fits and one that is too long.
 */
#include <gtest/gtest.h>

#include "game_modules/module_error_body.hpp"
#include "game_modules/text_rules.hpp"

namespace qlm::game_modules {
namespace {

using nlohmann::json;

TEST(TextRules, LineTextIsOneCleanLine) {
  EXPECT_EQ(clean_line_text("one\ttwo", 80), "one two");
  EXPECT_EQ(clean_line_text("zero\u200Bwidth", 80), "zerowidth");
  EXPECT_EQ(clean_line_text("  lead\n\r trail \u00A0", 80), "lead trail");
  // The literal is in two pieces because a hex escape takes in all hex digits after it: "\x01b"
  // would be one character. A control character turns into a space here, while zero-width and bidi
  // characters vanish without one.
  EXPECT_EQ(clean_line_text("a\x01"
                            "b",
                            80),
            "a b");
  EXPECT_EQ(clean_line_text("bidi\u202Eon\u2066", 80), "bidion");
  EXPECT_EQ(clean_line_text("tag\U000E0041\U000E007F", 80), "tag");
  // Blanks, controls and invisible characters leave nothing behind, which is refused just like an
  // empty string.
  EXPECT_EQ(clean_line_text(" \t\x02 \u200B", 80), std::nullopt);
  EXPECT_EQ(clean_line_text("", 80), std::nullopt);
  EXPECT_EQ(clean_line_text(42, 80), std::nullopt);
  EXPECT_EQ(clean_line_text(std::string(5, 'a'), 5), "aaaaa");
  EXPECT_EQ(clean_line_text(std::string(6, 'a'), 5), std::nullopt);  // refused, never shortened
  EXPECT_EQ(clean_line_text("ééééé", 5), "ééééé");                   // counted in characters
}

TEST(TextRules, BodyTextKeepsLinesAndDropsControls) {
  // CR LF is one line break, not two, and a lone CR is a break as well.
  EXPECT_EQ(clean_body_text("a\r\nb\rc\nd", 100), "a\nb\nc\nd");
  EXPECT_EQ(clean_body_text("\tx", 100), "  x");
  EXPECT_EQ(clean_body_text("a\x07"
                            "b\u200Fc",
                            100),
            "abc");
  // Unlike a line, a body may be empty, and its outer spaces are kept.
  EXPECT_EQ(clean_body_text("", 100), "");
  EXPECT_EQ(clean_body_text(" keep ", 100), " keep ");
  EXPECT_EQ(clean_body_text(std::string(11, 'x'), 10), std::nullopt);
  EXPECT_EQ(clean_body_text(nullptr, 10), std::nullopt);
}

TEST(TextRules, IdentifiersTimestampsAndLocales) {
  EXPECT_EQ(check_module_id("a-Z.0_9"), "a-Z.0_9");
  EXPECT_EQ(check_module_id(""), std::nullopt);
  EXPECT_EQ(check_module_id(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(check_module_id(std::string(65, 'a')), std::nullopt);
  EXPECT_EQ(check_module_id("a b"), std::nullopt);
  EXPECT_EQ(check_module_id(7), std::nullopt);

  EXPECT_EQ(check_module_timestamp("2026-03-01T10:00:00Z"), "2026-03-01T10:00:00Z");
  EXPECT_EQ(check_module_timestamp("2026-03-01T10:00:00.123+02:00"), "2026-03-01T10:00:00.123+02:00");
  // The date must exist in the calendar, not just have the right shape: February has no day 30.
  EXPECT_EQ(check_module_timestamp("2026-02-30T10:00:00Z"), std::nullopt);
  EXPECT_EQ(check_module_timestamp("9999-99-99T99:99:99Z"), std::nullopt);
  EXPECT_EQ(check_module_timestamp("2026-03-01 10:00:00Z"), std::nullopt);
  EXPECT_EQ(check_module_timestamp("2026-03-01T10:00:00." + std::string(20, '1') + "Z"), std::nullopt);

  // Wraps the value in an object, since read_answer_locale takes the whole answer and looks up the
  // key itself.
  auto locale = [](json value) { return read_answer_locale(json{{"locale", std::move(value)}}); };
  EXPECT_EQ(locale("pt-BR"), "pt-BR");
  EXPECT_EQ(locale("zh-Hant-TW"), "zh-Hant-TW");
  EXPECT_EQ(locale("e"), std::nullopt);
  EXPECT_EQ(locale("pt--BR"), std::nullopt);
  EXPECT_EQ(locale("engl-US"), std::nullopt);
  EXPECT_EQ(locale("en-"), std::nullopt);
  // The second part has nine characters, one more than a language tag allows.
  EXPECT_EQ(locale("en-123456789"), std::nullopt);
  EXPECT_EQ(locale(5), std::nullopt);
  EXPECT_EQ(read_answer_locale(json::object()), std::nullopt);
}

TEST(TextRules, SameLanguage) {
  EXPECT_TRUE(same_language("pt-BR", "pt"));
  EXPECT_FALSE(same_language("de", "fr"));
  EXPECT_TRUE(same_language("de", "en"));
  EXPECT_TRUE(same_language("de", "EN-gb"));
  // A missing second language is not simply read as English: "de" passes against "en" but fails
  // here, while "en-GB" passes against a missing one.
  EXPECT_FALSE(same_language("de", std::nullopt));
  EXPECT_TRUE(same_language("en-GB", std::nullopt));
  EXPECT_TRUE(same_language("pt_BR", "PT"));
}

TEST(TextRules, ModuleUrlRule) {
  const std::string refused[] = {
      "http://news.example.net/",
      "HTTPS://news.example.net/",
      "https://127.0.0.1/",
      "https://[::1]/",
      "https://localhost/",
      "https://api.localhost/",
      "https://localhost./",
      "https://x.localhost./",
      "https://LocalHost../",
      "https://user@news.example.net/",
      "https://user:pw@news.example.net/",
      "https://news.example.net/a\\b",
      "https://news.example.net/a b",
      "https://news.example.net/a\u202Eb",
      "https://news.example.net/\x01",
      "https://news.example.net/" + std::string(2048, 'a'),
      "https://",
      "javascript:alert(1)",
      "data:text/html,hi",
      "/relative/path",
  };
  for (const auto& url : refused) EXPECT_EQ(check_module_url(url), std::nullopt) << url;
  EXPECT_TRUE(check_module_url("https://news.example.net:8443/p?q=1#f"));
  // The accepted URL is normalized: the host goes to lower case and the default port 443 is
  // dropped, while the path stays.
  EXPECT_EQ(module_url_text("https://NEWS.Example.net:443/a"), "https://news.example.net/a");
  const std::string longest = "https://news.example.net/" + std::string(2048 - 25, 'a');
  EXPECT_EQ(module_url_text(longest), longest);
  auto parsed = check_module_url("https://news.example.net:8443/x");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(url_host_port(*parsed), "news.example.net:8443");
  EXPECT_EQ(url_host_port(*check_module_url("https://news.example.net:443/x")), "news.example.net");
}

TEST(TextRules, RetryAfter) {
  EXPECT_EQ(parse_retry_after(std::nullopt), 60u);
  EXPECT_EQ(parse_retry_after("Wed, 21 Oct 2026 07:28:00 GMT"), 60u);
  EXPECT_EQ(parse_retry_after(""), 60u);
  EXPECT_EQ(parse_retry_after("+"), 60u);
  EXPECT_EQ(parse_retry_after("-"), 60u);
  EXPECT_EQ(parse_retry_after("-5"), 60u);
  // A number too large to read counts as unreadable and gives the default 60, not the upper bound
  // 3600. Likewise "-5" gives 60 and not the lower bound 1; only readable values such as 0 and
  // 7200 are clamped.
  EXPECT_EQ(parse_retry_after("99999999999999999999999"), 60u);
  EXPECT_EQ(parse_retry_after("0"), 1u);
  EXPECT_EQ(parse_retry_after("7200"), 3600u);
  EXPECT_EQ(parse_retry_after(" 30 "), 30u);
  EXPECT_EQ(parse_retry_after("+5"), 5u);
}

TEST(ModuleErrorBody, CodeAndInviteStatus) {
  auto body = parse_module_error_body(R"({"code":"MODULE_SESSION_REQUIRED","status":"superseded"})");
  EXPECT_EQ(body.code, "MODULE_SESSION_REQUIRED");
  EXPECT_EQ(body.invite_status, "superseded");
  EXPECT_EQ(parse_module_error_body(R"({"code":"lower_case"})").code, std::nullopt);
  // One A and 64 Bs make a code of 65 characters, which is too long.
  EXPECT_EQ(parse_module_error_body(R"({"code":"A)" + std::string(64, 'B') + R"("})").code, std::nullopt);
  EXPECT_EQ(parse_module_error_body(R"({"code":"_X"})").code, std::nullopt);
  EXPECT_EQ(parse_module_error_body("not json").code, std::nullopt);
  EXPECT_EQ(parse_module_error_body(R"({"status":"CLOSED"})").invite_status, "closed");
  // Any unknown word is taken as closed, but a status that is not a string counts as absent.
  EXPECT_EQ(parse_module_error_body(R"({"status":"whatever"})").invite_status, "closed");
  EXPECT_EQ(parse_module_error_body(R"({"status":5})").invite_status, std::nullopt);
}

}  // namespace
}  // namespace qlm::game_modules
