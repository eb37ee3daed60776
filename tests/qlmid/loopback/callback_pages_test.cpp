/*
 * Checks the small HTML page that the browser shows after a loopback callback, from the choice of
 * language to the finished markup. A locale picks a PageLanguage, which picks a JSON text table,
 * and the texts found there go into the page. Missing texts fall back to English and then to
 * nothing, so a page can be rendered in any case.
 */
#include "qlmid/loopback/callback_pages.hpp"

#include <gtest/gtest.h>

namespace qlm::qlmid {
namespace {

// There is no case folding and no cut to the base language: "pt-br" and "EN" both end at English,
// the first by fallback rather than by match.
TEST(CallbackPages, PageLanguageIsAnExactMatchElseEnglish) {
  struct Case {
    const char* locale;
    PageLanguage expected;
  } cases[] = {{"en", PageLanguage::En}, {"pt-BR", PageLanguage::PtBr}, {"es", PageLanguage::Es},
               {"fr", PageLanguage::Fr}, {"de", PageLanguage::De},      {"it", PageLanguage::It},
               {"pl", PageLanguage::Pl}, {"ru", PageLanguage::Ru},      {"ja", PageLanguage::En},
               {"EN", PageLanguage::En}, {"", PageLanguage::En},        {"pt-br", PageLanguage::En}};
  for (const auto& c : cases) EXPECT_EQ(page_language(c.locale), c.expected) << c.locale;
}

TEST(CallbackPages, EscapesTheFourCharactersOnly) {
  EXPECT_EQ(escape_html("a<b & c>d"), "a&lt;b &amp; c&gt;d");
  EXPECT_EQ(escape_html("say \"hi\" it's"), "say &quot;hi&quot; it's");
  // Text that is already escaped gets escaped again, so a text must pass through here exactly
  // once.
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
}

TEST(CallbackPages, EveryLanguageHasEveryKey) {
  const char* oauth_keys[] = {"oauth.page.loopback.done.title", "oauth.page.loopback.done.body",
                              "oauth.page.loopback.failed.title", "oauth.page.loopback.failed.body"};
  const char* captcha_keys[] = {"captcha.page.loopback.done.title", "captcha.page.loopback.done.body"};
  // The tables are indexed by language, eight in each set; looking keys up directly avoids
  // page_text, whose English fallback would hide a gap.
  for (std::size_t i = 0; i < 8; ++i) {
    for (auto key : oauth_keys) EXPECT_TRUE(localized_text(oauth_page_texts()[i], key)) << i << key;
    for (auto key : captcha_keys) EXPECT_TRUE(localized_text(captcha_page_texts()[i], key)) << i << key;
  }
  EXPECT_EQ(page_text(oauth_page_texts(), PageLanguage::En, "oauth.page.loopback.done.title"),
            "You're signed in");
  EXPECT_EQ(page_text(captcha_page_texts(), PageLanguage::Fr, "captcha.page.loopback.done.title"),
            "Vérification terminée");
}

TEST(CallbackPages, MissingKeysFallBackToEnglishThenEmpty) {
  // Positions follow the language order: English first, then PtBr with a number for "only", then
  // Es with text that does not parse.
  PageTextTable table = {
      R"({"k":"English","only":"x"})", R"({"only":5})", "not json", "{}", "{}", "{}", "{}", "{}"};
  EXPECT_EQ(page_text(table, PageLanguage::PtBr, "k"), "English");
  EXPECT_EQ(page_text(table, PageLanguage::PtBr, "only"), "x");   // not a string there
  EXPECT_EQ(page_text(table, PageLanguage::Es, "k"), "English");  // unparsable
  // The French table is a valid but empty object and English lacks the key too, so both steps of
  // the fallback fail.
  EXPECT_EQ(page_text(table, PageLanguage::Fr, "missing"), "");
  auto page = render_callback_page(PageLanguage::En, "", "");
  EXPECT_NE(page.find("<title></title>"), std::string::npos);
  EXPECT_NE(page.find("<h1></h1>"), std::string::npos);
}

TEST(CallbackPages, PageHasNoWhitespaceBetweenTags) {
  // The title appears in the output just as given, in both title and h1, so the caller has to
  // escape it first.
  auto page = render_callback_page(PageLanguage::De, "T &amp; t", "B");
  EXPECT_EQ(
      page,
      "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width\"><title>T &amp; t</title><style>body{margin:0;min-height:100vh;"
      "display:grid;place-items:center;background:#0b0d12;color:#e8e6e1;font:16px/1.5 system-ui,sans-serif}"
      "main{max-width:28rem;padding:2rem;text-align:center}h1{font-size:1.4rem}</style></head><body><main>"
      "<h1>T &amp; t</h1><p>B</p></main></body></html>");
}

}  // namespace
}  // namespace qlm::qlmid
