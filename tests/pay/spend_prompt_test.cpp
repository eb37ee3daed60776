/*
 * Covers what a user sees and answers before credits are spent. founder_prompt_texts and
 * convert_prompt_texts build the wording for a locale, SpendConfirmBroker holds one pending prompt
 * and accepts its answer, and the confirm window functions limit navigation and hand the prompt to
 * the page as a script. Nonce and window name tie an answer to its prompt. The broker takes times
 * as arguments, so its delays are tested without sleeping.
 */
#include "pay/spend_prompt.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "pay/confirm_window.hpp"
#include "pay/spend_confirm_broker.hpp"

namespace qlm::pay {
namespace {

TEST(SpendPrompt, DigitsGroupByLocale) {
  struct Case {
    const char* locale;
    std::uint64_t value;
    const char* text;
  };
  // English groups with commas and the other locales listed here with full stops, Japanese
  // included. The 20-digit maximum checks that a first group of two digits comes out right.
  const Case cases[] = {{"en", 0, "0"},
                        {"en", 999, "999"},
                        {"en", 1000, "1,000"},
                        {"pt-BR", 1000, "1.000"},
                        {"ja", 1500, "1.500"},
                        {"en", 1234567, "1,234,567"},
                        {"en", std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& c : cases)
    EXPECT_EQ(group_digits(c.locale, c.value), c.text) << c.locale << " " << c.value;
}

TEST(SpendPrompt, ARenewalOfTheGoldTierInEnglish) {
  auto prompt = founder_prompt_texts("en", "gravewind", "gold", 1500, 30, /*renew=*/true);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->title, "Become a Gravewind Founder?");
  EXPECT_EQ(prompt->question,
            "Spend 1,500 QLM Credits to renew your Gold Founder term of Gravewind for 30 more days?");
  EXPECT_EQ(prompt->note,
            "The new term starts when the current one ends. It does not renew by itself, and the credits are "
            "not given back.");
  // Number and label are separate strings, and the number is already grouped for the locale.
  EXPECT_EQ(prompt->spend, (SpendAmount{"1,500", "QLM Credits"}));
  EXPECT_EQ(prompt->receive, (SpendAmount{"30", "days as a Gold Founder"}));
  EXPECT_EQ(prompt->confirm, "Spend 1,500 credits");
  EXPECT_EQ(prompt->cancel, "Cancel");
  // The prompt keeps the raw id, while the texts show the name Gravewind.
  EXPECT_EQ(prompt->game_id, "gravewind");
}

TEST(SpendPrompt, OtherLanguagesAndMissingNames) {
  auto pt = convert_prompt_texts("pt-BR", "gravewind", "platinum", 1500, 12000);
  ASSERT_TRUE(pt);
  EXPECT_EQ(pt->spend.value, "1.500");
  EXPECT_EQ(pt->receive.value, "12.000");
  // Comparing with the English title shows that Portuguese has its own text without fixing its
  // wording here.
  EXPECT_NE(pt->title, "Convert QLM Credits?");
  // A locale without texts of its own speaks English but groups with full stops.
  auto ja = convert_prompt_texts("ja", "gravewind", "platinum", 1500, 10);
  ASSERT_TRUE(ja);
  EXPECT_EQ(ja->title, "Convert QLM Credits?");
  EXPECT_EQ(ja->confirm, "Convert 1.500 credits");
  // An unknown currency, game or tier gives no prompt at all, so a user is never asked about
  // something the texts cannot name.
  EXPECT_FALSE(convert_prompt_texts("en", "gravewind", "gems", 1, 1));
  EXPECT_FALSE(convert_prompt_texts("en", "othergame", "platinum", 1, 1));
  EXPECT_FALSE(founder_prompt_texts("en", "gravewind", "diamond", 1, 1, false));
  // These locales have to build both the first purchase and the renewal, which use different
  // sentences.
  for (const char* locale : {"en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"}) {
    for (bool renew : {false, true}) {
      auto p = founder_prompt_texts(locale, "gravewind", "bronze", 10, 30, renew);
      ASSERT_TRUE(p) << locale;
      for (const std::string* text : {&p->game, &p->title, &p->question, &p->note, &p->spend_caption,
                                      &p->receive_caption, &p->confirm, &p->cancel, &p->receive.label}) {
        EXPECT_FALSE(text->empty()) << locale;
        // A brace left in a text would mean that a placeholder was not filled in.
        EXPECT_EQ(text->find('{'), std::string::npos) << locale << ": " << *text;
      }
    }
  }
}

// Every amount and count agrees with its number, by each language's plural rule.
TEST(SpendPrompt, AmountsAndCountsAgreeWithTheirNumbers) {
  // Expected word forms for one number. The credits label stands beside the number, while the
  // confirm text and the start of the question contain it, so each is checked separately.
  struct Case {
    const char* locale;
    std::uint64_t number;
    const char* credits_label;
    const char* convert_confirm;
    const char* platinum_label;
    const char* question_part;
    const char* days_label;
  } cases[] = {
      {"en", 1, "QLM Credit", "Convert 1 credit", "Platinum", "Convert 1 QLM Credit into 1 Platinum in",
       "day as a Gold Founder"},
      {"en", 2, "QLM Credits", "Convert 2 credits", "Platinum", "Convert 2 QLM Credits into 2 Platinum in",
       "days as a Gold Founder"},
      {"fr", 1, "Crédit QLM", "Convertir 1 crédit", "Platine", "Convertir 1 crédit QLM en 1 platine",
       "jour en tant que Fondateur Or"},
      {"pt-BR", 1000, "Créditos QLM", "Converter 1.000 créditos", "Platina",
       "Converter 1.000 Créditos QLM em 1.000 de platina", "dias como Fundador Ouro"},
      {"ru", 1, "Кредит QLM", "Обменять 1 кредит", "Платина", "Обменять 1 кредит QLM на 1 платину",
       "день в статусе основателя Золото"},
      {"ru", 3, "Кредита QLM", "Обменять 3 кредита", "Платины", "Обменять 3 кредита QLM на 3 платины",
       "дня в статусе основателя Золото"},
      {"ru", 11, "Кредитов QLM", "Обменять 11 кредитов", "Платины", "Обменять 11 кредитов QLM на 11 платины",
       "дней в статусе основателя Золото"},
      {"ru", 21, "Кредит QLM", "Обменять 21 кредит", "Платина", "Обменять 21 кредит QLM на 21 платину",
       "день в статусе основателя Золото"},
      {"ru", 1000, "Кредитов QLM", "Обменять 1.000 кредитов", "Платины",
       "Обменять 1.000 кредитов QLM на 1.000 платины", "дней в статусе основателя Золото"},
      {"pl", 1, "Kredyt QLM", "Zamień 1 kredyt", "Platyna", "Zamienić 1 Kredyt QLM na 1 platynę",
       "dzień jako Założyciel Złoto"},
      {"pl", 22, "Kredyty QLM", "Zamień 22 kredyty", "Platyny", "Zamienić 22 Kredyty QLM na 22 platyny",
       "dni jako Założyciel Złoto"},
      {"pl", 12, "Kredytów QLM", "Zamień 12 kredytów", "Platyny", "Zamienić 12 Kredytów QLM na 12 platyny",
       "dni jako Założyciel Złoto"},
  };
  // Russian goes by the last digits: 1 and 21 take the singular, 3 takes the form for a few, and
  // 11 takes the form for many although it ends in 1. Polish likewise separates 22 from 12.
  // Platinum follows its own pattern, with one Russian form for 3, 11 and 1000 alike.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.number));
    // The same number serves as price and as amount received, so one row checks both nouns.
    auto convert = convert_prompt_texts(c.locale, "gravewind", "platinum", c.number, c.number);
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->spend.label, c.credits_label);
    EXPECT_EQ(convert->confirm, c.convert_confirm);
    EXPECT_EQ(convert->receive.label, c.platinum_label);
    EXPECT_TRUE(convert->question.starts_with(c.question_part)) << convert->question;
    auto founder = founder_prompt_texts(c.locale, "gravewind", "gold", c.number, c.number, false);
    ASSERT_TRUE(founder);
    EXPECT_EQ(founder->receive.label, c.days_label);
    EXPECT_EQ(founder->spend.label, c.credits_label);
  }
  auto renew = founder_prompt_texts("pl", "gravewind", "gold", 5, 5, true);
  ASSERT_TRUE(renew);
  // The renewal sentence has its own wording for the days, which the rows above do not reach
  // because they pass false.
  EXPECT_NE(renew->question.find("o kolejnych 5 dni?"), std::string::npos) << renew->question;
  auto ru = founder_prompt_texts("ru", "gravewind", "gold", 2, 2, false);
  ASSERT_TRUE(ru);
  // Two nouns in one sentence must both take the form for 2.
  EXPECT_EQ(ru->question, "Потратить 2 кредита QLM, чтобы стать основателем Золото в Gravewind на 2 дня?");
}

TEST(SpendConfirmBroker, OneAnswerPerPromptFromItsOwnWindow) {
  using Clock = std::chrono::steady_clock;
  SpendConfirmBroker broker;
  const auto t0 = Clock::now();
  const std::string nonce(64, 'b');
  auto answer = std::make_shared<SpendAnswer>();
  // The broker has room for one prompt. A second one is refused while the first is pending, so it
  // cannot replace what the user is looking at.
  ASSERT_TRUE(broker.store({answer, nonce, t0}));
  EXPECT_FALSE(broker.store({std::make_shared<SpendAnswer>(), nonce, t0}));

  // Another window is refused and leaves the prompt pending.
  EXPECT_EQ(broker.answer("main", nonce, true, t0 + std::chrono::seconds(2)).error(), kConfirmNotAllowed);
  EXPECT_TRUE(broker.pending());
  // Showing the window restarts the waiting time. The yes at 2.6 s therefore comes 1.6 s after the
  // showing at 1 s, which is late enough to count.
  broker.mark_shown(nonce, t0 + std::chrono::seconds(1));
  EXPECT_TRUE(broker.answer("confirm", nonce, true, t0 + std::chrono::milliseconds(2600)));
  // A deadline of now is enough, since the answer was already set by the call above.
  EXPECT_TRUE(answer->wait_until(Clock::now()));
  // The accepted answer emptied the broker, so sending the same one again finds no request.
  EXPECT_EQ(broker.answer("confirm", nonce, true, t0).error(), kConfirmNoRequest);

  // 1.4 s after the last showing a yes is a no; a differing nonce declines too.
  auto early = std::make_shared<SpendAnswer>();
  // Without a call to mark_shown, the time given to store is the one the delay counts from.
  broker.store({early, nonce, t0});
  // The call itself succeeds although the yes came too early; the refusal shows only in the
  // SpendAnswer.
  EXPECT_TRUE(broker.answer("confirm", nonce, true, t0 + std::chrono::milliseconds(1400)));
  EXPECT_FALSE(early->wait_until(Clock::now()));
  auto wrong = std::make_shared<SpendAnswer>();
  broker.store({wrong, nonce, t0});
  // Dropping the first character and adding a c keeps the length at 64, so the content decides and
  // not the size.
  EXPECT_EQ(broker.answer("confirm", nonce.substr(1) + "c", true, t0 + std::chrono::seconds(5)).error(),
            kConfirmWrongNonce);
  EXPECT_FALSE(wrong->wait_until(Clock::now() + std::chrono::seconds(5)));
  // A wrong nonce ends the prompt, unlike an answer from another window, which leaves it waiting.
  EXPECT_FALSE(broker.pending());

  // Once with 63 characters against 64, and once with a difference only in the last place, so the
  // comparison must cover the full length.
  EXPECT_FALSE(nonce_matches(nonce, nonce.substr(1)));
  EXPECT_FALSE(nonce_matches(nonce, nonce.substr(0, 63) + "c"));
}

TEST(ConfirmWindow, NavigationStaysOnTheConfirmationPage) {
  // The page is reachable under three spellings of its address, and the match covers the whole of
  // it.
  for (const char* ok : {"qlm://localhost/confirm.html", "http://qlm.localhost/confirm.html",
                         "https://qlm.localhost/confirm.html"})
    EXPECT_TRUE(confirm_navigation_allowed(ok)) << ok;
  // A query, a port, a user name, another scheme or a longer host name is each enough to be
  // refused.
  for (const char* bad : {"qlm://localhost/index.html", "qlm://localhost/confirm.html?x=1",
                          "http://qlm.localhost:8080/confirm.html", "https://example.com/confirm.html",
                          "http://user@qlm.localhost/confirm.html", "qlmcard://localhost/confirm.html",
                          "qlm://localhostx/confirm.html"})
    EXPECT_FALSE(confirm_navigation_allowed(bad)) << bad;
  // The title holds a closing script tag and both kinds of quotes, characters that could end the
  // script or its string literal early if they were copied in as they are.
  const std::string script = confirm_init_script(R"({"nonce":"ab","prompt":{"title":"</script>\"'"}})");
  // The prompt travels as a string that JSON.parse reads, so its text is treated as data and not
  // as code. Object.freeze and the two false flags keep page scripts from replacing the property
  // or its top-level members.
  EXPECT_TRUE(script.starts_with(
      "Object.defineProperty(window,'__QLM_SPEND_CONFIRM__',{value:Object.freeze(JSON.parse(\"{"));
  EXPECT_TRUE(script.ends_with("\")),writable:false,configurable:false});"));
}

}  // namespace
}  // namespace qlm::pay
