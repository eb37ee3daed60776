#include "pay/card_sessions.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "pay/card_submit.hpp"
#include "pay/card_window.hpp"
#include "support/build_path.hpp"

namespace qlm::pay {
namespace {

const std::string kNonce(64, 'a');

CardSession session(std::string nonce = kNonce) {
  return CardSession{std::move(nonce),
                     "6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab",
                     "acct-1",
                     1100,
                     2,
                     CardFunding::credit,
                     false};
}

TEST(CardSessions, OneSlotIdleReservedOrActive) {
  CardSessions slot;
  EXPECT_FALSE(slot.install(session()));  // over Idle: dropped
  auto [none, close] = slot.take_current(kNonce);
  EXPECT_FALSE(none);
  EXPECT_TRUE(close);
  ASSERT_TRUE(slot.reserve());
  EXPECT_FALSE(slot.reserve());
  auto [reserved, close_reserved] = slot.take_current(kNonce);
  EXPECT_FALSE(reserved);
  EXPECT_FALSE(close_reserved);
  ASSERT_TRUE(slot.install(session()));
  EXPECT_FALSE(slot.reserve());
  slot.release_reservation();  // leaves an active session
  EXPECT_TRUE(slot.is_current(kNonce));

  // Another window's nonce, a shorter one or one differing in its last character match nothing.
  for (const std::string& other : {std::string(64, 'b'), kNonce.substr(1), kNonce.substr(0, 63) + "b"}) {
    auto [taken, closes] = slot.take_current(other);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(closes);
    EXPECT_FALSE(slot.accepts_event(other));
  }
  EXPECT_EQ(slot.nonce_for_payment("6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab"), kNonce);
  EXPECT_FALSE(slot.nonce_for_payment("another"));
  EXPECT_TRUE(slot.accepts_event(kNonce));
  auto [taken, closes] = slot.take_current(kNonce);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(closes);
  EXPECT_FALSE(slot.is_current(kNonce));
}

TEST(CardSessions, SubmissionsProceedOnceForTheirAccount) {
  CardSessions slot;
  EXPECT_EQ(slot.submit_slot(kNonce, "acct-1").first, CardSubmitSlot::NoSession);
  slot.reserve();
  slot.install(session());
  auto [first, copy] = slot.submit_slot(kNonce, "acct-1");
  EXPECT_EQ(first, CardSubmitSlot::Proceed);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->token_sent);
  EXPECT_EQ(slot.submit_slot(kNonce, "acct-1").first, CardSubmitSlot::NoSession);
  EXPECT_FALSE(slot.accepts_event(kNonce));
  EXPECT_FALSE(slot.take_unsent(kNonce));
  EXPECT_TRUE(slot.is_current(kNonce));
  // A wrong nonce takes the session even after its token was sent.
  auto [wrong, taken] = slot.submit_slot(std::string(64, 'c'), "acct-1");
  EXPECT_EQ(wrong, CardSubmitSlot::WrongNonce);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->token_sent);
  EXPECT_FALSE(slot.is_current(kNonce));

  for (const std::optional<std::string>& account :
       {std::optional<std::string>(), std::optional<std::string>("acct-2")}) {
    slot.reserve();
    slot.install(session());
    EXPECT_EQ(slot.submit_slot(kNonce, account).first, CardSubmitSlot::AccountChanged);
    EXPECT_TRUE(slot.reserve());  // the slot was left Idle
    slot.release_reservation();
  }
  slot.reserve();
  slot.install(session());
  EXPECT_TRUE(slot.forget());
  EXPECT_FALSE(slot.forget());
}

CardSubmitArgs args(std::string brand, std::uint32_t installments, std::string token = std::string(32, 'A'),
                    std::string issuer = "24") {
  CardSubmitArgs a;
  a.nonce = kNonce;
  a.token = std::move(token);
  a.payment_method_id = std::move(brand);
  a.issuer_id = std::move(issuer);
  a.installments = installments;
  return a;
}

TEST(CardSubmission, TheCoreChecksWhatThePageSends) {
  struct Case {
    CardSubmitArgs submit;
    std::uint64_t cents;
    CardFunding funding;
    std::uint32_t max;
    bool accepted;
  };
  const Case cases[] = {
      {args("visa", 10), 5000, CardFunding::credit, 12, true},
      {args("visa", 11), 5000, CardFunding::credit, 12, false},
      {args("master", 18), 10000, CardFunding::credit, 18, true},
      {args("visa", 1), 499, CardFunding::credit, 18, false},
      {args("debelo", 1), 500, CardFunding::debit, 1, true},
      {args("debelo", 1), 499, CardFunding::debit, 1, false},
      {args("debelo", 2), 1000, CardFunding::debit, 1, false},
      {args("debelo", 1), 5000, CardFunding::credit, 12, false},
      {args("visa", 1), 5000, CardFunding::debit, 1, false},
      {args("visa", 1, std::string(31, 'a')), 5000, CardFunding::credit, 12, false},
      {args("visa", 1, std::string(31, 'a') + "g"), 5000, CardFunding::credit, 12, false},
      {args("visa", 1, std::string(32, 'a'), std::string(21, '1')), 5000, CardFunding::credit, 12, false},
      {args("visa", 1, std::string(32, 'a'), "+24"), 5000, CardFunding::credit, 12, false},
      {args("visa", 0), 5000, CardFunding::credit, 12, false},
  };
  for (const auto& c : cases) {
    auto checked = check_card_submission(c.submit, c.cents, c.funding, c.max);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.submit.payment_method_id << " " << c.submit.installments;
    if (!checked) {
      EXPECT_EQ(checked.error().code, "PAY_CARD_INVALID");
    }
  }
  EXPECT_EQ(check_card_submission(args("visa", 1), 5000, CardFunding::credit, 12)->token,
            std::string(32, 'a'));
}

TEST(CardSubmission, OnlyTheProvidersSiteMayChallenge) {
  EXPECT_EQ(check_challenge_url("https://www.mercadopago.com.br/3ds/challenge?id=1"),
            "https://www.mercadopago.com.br/3ds/challenge?id=1");
  EXPECT_EQ(check_challenge_url("https://www.mercadopago.com.br:443/x"), "https://www.mercadopago.com.br/x");
  for (const std::string& bad :
       {std::string("https://www.mercadopago.com.br:8443/x"),
        std::string("https://u@www.mercadopago.com.br/x"), std::string("https://www.mercadopago.com.br/x#f"),
        std::string("http://www.mercadopago.com.br/x"), std::string("https://evil.example/x"),
        "https://www.mercadopago.com.br/" + std::string(2049, 'a')})
    EXPECT_FALSE(check_challenge_url(bad)) << bad.substr(0, 60);
}

// The wallet's formatter reads the same table, so the two windows write one charge alike.
TEST(CardWindow, MoneyReadsAsTheWalletWritesIt) {
  std::ifstream file(test::build_path(QLM_MONEY_TEXTS));
  ASSERT_TRUE(file) << QLM_MONEY_TEXTS;
  const auto table = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(table.is_object() && table["cases"].is_array() && !table["cases"].empty());
  for (const auto& c : table["cases"]) {
    const auto locale = c["locale"].get<std::string>();
    const auto cents = c["cents"].get<std::uint64_t>();
    EXPECT_EQ(format_card_money(locale, cents), c["text"].get<std::string>()) << locale << " " << cents;
  }
}

TEST(CardWindow, MoneyLimitsAddressesAndTheScript) {
  EXPECT_EQ(format_card_money("en", 123456), "R$ 1,234.56");
  EXPECT_EQ(format_card_money("pt-BR", 123456), "R$ 1.234,56");
  EXPECT_EQ(format_card_money("de", 5), "R$ 0,05");
  EXPECT_EQ(card_installment_limit(1500, CardFunding::credit), 3u);
  EXPECT_EQ(card_installment_limit(10000, CardFunding::credit), 18u);
  EXPECT_EQ(card_installment_limit(499, CardFunding::debit), 0u);
  EXPECT_EQ(card_installment_limit(10000, CardFunding::debit), 1u);

  PaymentView payment;
  payment.credits = 10;
  payment.amount_cents = 1050;
  payment.fee_cents = 50;
  EXPECT_EQ(card_page_texts("en", payment, CardFunding::credit)["summary"],
            "10 QLM Credits: R$ 10.00 + fee R$ 0.50 = R$ 10.50");
  EXPECT_EQ(card_page_texts("en", payment, CardFunding::debit)["title"], "Donate by Elo debit");
  // A package whose credits cost other than R$ 1 each: the price shown is the total without the fee.
  PaymentView bonus = payment;
  bonus.credits = 120;
  bonus.amount_cents = 10350;
  bonus.fee_cents = 350;
  EXPECT_EQ(card_page_texts("en", bonus, CardFunding::credit)["summary"],
            "120 QLM Credits: R$ 100.00 + fee R$ 3.50 = R$ 103.50");
  // The credits agree with their number by the locale's plural rule.
  const struct {
    const char* locale;
    std::uint64_t credits;
    const char* begins;
  } counted[] = {
      {"en", 1, "1 QLM Credit: "},     {"pt-BR", 1, "1 Crédito QLM: "},    {"fr", 1, "1 crédit QLM : "},
      {"ru", 1, "1 кредит QLM: "},     {"ru", 3, "3 кредита QLM: "},       {"ru", 11, "11 кредитов QLM: "},
      {"ru", 21, "21 кредит QLM: "},   {"pl", 1, "1 Kredyt QLM: "},        {"pl", 22, "22 Kredyty QLM: "},
      {"pl", 12, "12 Kredytów QLM: "}, {"de", 1000, "1.000 QLM Credits: "}};
  for (const auto& c : counted) {
    PaymentView some = payment;
    some.credits = c.credits;
    const auto summary = card_page_texts(c.locale, some, CardFunding::credit)["summary"].get<std::string>();
    EXPECT_TRUE(summary.starts_with(c.begins)) << c.locale << " " << c.credits << ": " << summary;
  }
  for (const char* locale : {"en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"}) {
    const auto texts = card_page_texts(locale, payment, CardFunding::credit);
    EXPECT_EQ(texts.size(), 18u);
    for (const auto& [key, value] : texts.items()) {
      EXPECT_FALSE(value.get<std::string>().empty()) << locale << " " << key;
      EXPECT_EQ(value.get<std::string>().find('{'), std::string::npos) << locale << " " << key;
    }
  }

  for (const char* ok : {"qlmcard://localhost/card.html", "http://qlmcard.localhost/card.html"})
    EXPECT_TRUE(is_card_page_url(ok)) << ok;
  for (const char* bad : {"http://qlmcard.localhost/card.html?x=1", "http://qlmcard.localhost:8080/card.html",
                          "http://qlmcard.localhost/card.html#a", "https://qlmcard.localhost/card.html",
                          "http://qlmcard.localhost/card.js", "http://user@qlmcard.localhost/card.html"})
    EXPECT_FALSE(is_card_page_url(bad)) << bad;

  const std::string script =
      card_init_script(R"({"nonce":"n"})", {"http://qlmcard.localhost", "qlmcard://localhost"});
  EXPECT_EQ(
      script,
      "if(window===window.top&&(location.protocol+'//'+location.host==='http://qlmcard.localhost'||"
      "location.protocol+'//'+location.host==='qlmcard://"
      "localhost'))Object.defineProperty(window,'__QLM_CARD__',"
      "{value:Object.freeze(JSON.parse(\"{\\\"nonce\\\":\\\"n\\\"}\")),writable:false,configurable:false});");
}

}  // namespace
}  // namespace qlm::pay
