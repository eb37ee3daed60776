/*
 * Checks how wallet, ledger and package replies are decoded into views and serialized for the
 * launcher. The wallet and ledger tests probe limits one field at a time, while the package tests
 * build whole replies with item() and packages(). Package rules work at two levels: a broken item
 * refuses the whole reply, whereas an item with an instalment count of 0, or a card section that
 * does not fit the caller's mode, is left out and the rest is kept.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fakes/pay_service.hpp"
#include "pay/wallet_views.hpp"

namespace qlm::pay {
namespace {

using fakes::PayServiceFake;
using nlohmann::json;

TEST(WalletDecodingTest, Wallet) {
  // The largest balance accepted is 1000000000; one more is refused. updated_at may be missing,
  // but if it is there it has to be a real time.
  EXPECT_TRUE(decode_wallet(R"({"balance_credits":1000000000,"hold":false,"ledger_seq":0})"));
  EXPECT_FALSE(decode_wallet(R"({"balance_credits":1000000001,"hold":false,"ledger_seq":0})"));
  EXPECT_FALSE(decode_wallet(R"({"balance_credits":1,"hold":false,"ledger_seq":0,"updated_at":"now"})"));
  EXPECT_EQ(serialize_wallet(*decode_wallet(R"({"balance_credits":5,"hold":true,"ledger_seq":2})")).dump(),
            R"({"balanceCredits":5,"hold":true,"ledgerSeq":2})");
}

TEST(WalletDecodingTest, LedgerEntries) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool accepted;
  };
  // A change of credits may be negative down to -1000000 but not 0, since an entry that changes
  // nothing is refused. The game id is optional, and when given it must have the right form: "g"
  // and "grave_wind" fail.
  const std::vector<Case> cases = {
      {"as sent", [](json&) {}, true},
      {"delta -1000000", [](json& e) { e["delta_credits"] = -1000000; }, true},
      {"delta 0", [](json& e) { e["delta_credits"] = 0; }, false},
      {"delta -1000001", [](json& e) { e["delta_credits"] = -1000001; }, false},
      {"seq 0", [](json& e) { e["seq"] = 0; }, false},
      {"balance -1", [](json& e) { e["balance_after_credits"] = -1; }, false},
      {"game g", [](json& e) { e["game_id"] = "g"; }, false},
      {"game with _", [](json& e) { e["game_id"] = "grave_wind"; }, false},
      {"game gravewind", [](json& e) { e["game_id"] = "gravewind"; }, true},
      {"bad entry id", [](json& e) { e["entry_id"] = "x"; }, false},
      {"bad time", [](json& e) { e["created_at"] = "x"; }, false},
  };
  for (const auto& c : cases) {
    json entry = PayServiceFake::ledger_entry(1);
    c.change(entry);
    // The inner braces around the entry make a JSON array of one element, and the outer pair makes
    // the object that holds it under "items".
    EXPECT_EQ(decode_ledger_page(json{{"items", {entry}}}.dump()).has_value(), c.accepted) << c.name;
  }
  json chargeback = PayServiceFake::ledger_entry(1);
  // An unknown kind is mapped to "other", so a new kind on the service does not make the page
  // unreadable.
  chargeback["kind"] = "chargeback";
  EXPECT_EQ(decode_ledger_page(json{{"items", {chargeback}}}.dump())->items.at(0).kind, "other");
  json many = {{"items", json::array()}};
  // An oversized page is refused as a whole, not cut down to the limit.
  for (int i = 0; i < 101; ++i) many["items"].push_back(PayServiceFake::ledger_entry(1));
  EXPECT_FALSE(decode_ledger_page(many.dump()));
  auto page =
      decode_ledger_page(json{{"items", {PayServiceFake::ledger_entry(3)}}, {"next_cursor", "n1"}}.dump());
  ASSERT_TRUE(page);
  EXPECT_EQ(
      serialize_ledger_page(*page).dump(),
      R"({"items":[{"entryId":"9b2f0c4e-7d1a-4e3b-8c5d-6a7b8c9d0e1f","seq":3,"kind":"donation",)"
      R"("deltaCredits":10,"balanceAfterCredits":30,"createdAt":"2026-01-02T03:04:05Z"}],"nextCursor":"n1"})");
}

// Builds one package as the service sends it. The two optional fields are left out when unset
// instead of being written as null.
json item(const char* id, std::uint64_t credits, const char* method, std::uint64_t cents,
          std::uint64_t fee = 0, std::optional<std::string> funding = std::nullopt,
          std::optional<std::uint32_t> max = std::nullopt) {
  json j = {{"package_id", id},
            {"credits", credits},
            {"method", method},
            {"amount_cents", cents},
            {"fee_cents", fee}};
  if (funding) j["card_funding"] = *funding;
  if (max) j["max_installments"] = *max;
  return j;
}

// The defaults describe a reply whose card section can be used, so a test names just what it wants
// to differ.
json packages(json items, bool card_enabled = true, const char* mode = "mp_live") {
  return {{"items", std::move(items)},
          {"card_enabled", card_enabled},
          {"monthly_cap_credits", 500},
          {"max_open_charges", 3},
          {"card_mode", mode}};
}

TEST(WalletDecodingTest, PackageRules) {
  const std::optional<std::string> live = "mp_live";
  struct Case {
    const char* name;
    json body;
    bool accepted;
  };
  // A package must bring in at least 100 cents per credit after the fee: d10 at 1000 cents passes
  // with no fee, but a fee of 1 leaves 999 for 10 credits. Duplicates are judged by package,
  // method and funding together, so d50 may appear as pix, card credit and card debit, but not
  // twice as the same one. Funding must be given for card and must be absent for pix. On a pix
  // item an instalment count of 1 refuses the reply, while 0 does not.
  const std::vector<Case> cases = {
      {"pix d10", packages({item("d10", 10, "pix", 1000)}), true},
      {"pix fee leaves too little", packages({item("d10", 10, "pix", 1000, 1)}), false},
      {"pix wrong credits", packages({item("d10", 11, "pix", 1100)}), false},
      {"package d25", packages({item("d25", 25, "pix", 2500)}), false},
      {"card credit and debit",
       packages({item("d50", 50, "card", 5000, 0, "credit"), item("d50", 50, "card", 5000, 0, "debit")}),
       true},
      {"card credit twice",
       packages({item("d50", 50, "card", 5000, 0, "credit"), item("d50", 50, "card", 5000, 0, "credit")}),
       false},
      {"pix and card", packages({item("d50", 50, "pix", 5000), item("d50", 50, "card", 5000, 0, "credit")}),
       true},
      {"pix twice", packages({item("d50", 50, "pix", 5000), item("d50", 50, "pix", 5000)}), false},
      {"max installments 19", packages({item("d50", 50, "card", 5000, 0, "credit", 19)}), false},
      {"debit max 1", packages({item("d50", 50, "card", 5000, 0, "debit", 1)}), true},
      {"debit max 2", packages({item("d50", 50, "card", 5000, 0, "debit", 2)}), false},
      {"card without funding", packages({item("d50", 50, "card", 5000)}), false},
      {"pix with funding", packages({item("d50", 50, "pix", 5000, 0, "credit")}), false},
      {"pix with max", packages({item("d50", 50, "pix", 5000, 0, std::nullopt, 1)}), false},
      {"pix with an instalment count of 0",
       packages({item("d10", 10, "pix", 1000), item("d50", 50, "pix", 5000, 0, std::nullopt, 0)}), true},
      {"other method", packages({item("d50", 50, "boleto", 5000)}), false},
      {"amount above 100000", packages({item("d100", 100, "pix", 100001)}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_packages(c.body.dump(), live).has_value(), c.accepted) << c.name;

  json nineteen = json::array();
  for (int i = 0; i < 19; ++i) nineteen.push_back(item("d5", 5, "card", 500, 0, i % 2 ? "credit" : "debit"));
  EXPECT_FALSE(decode_packages(packages(nineteen).dump(), live));
  // Values on either side of the allowed range; the other tests use 3, which passes.
  for (int charges : {0, 101}) {
    json body = packages(json::array());
    body["max_open_charges"] = charges;
    EXPECT_FALSE(decode_packages(body.dump(), live)) << charges;
  }
}

TEST(WalletDecodingTest, PackageInstallmentsSortingAndCardMode) {
  const std::optional<std::string> live = "mp_live";
  // The check here is an EXPECT because gtest's ASSERT macros need a function that returns void.
  // If decoding fails or there is no card section, the empty list lets the caller's own checks
  // report it.
  const auto card_items = [&](json items) {
    auto view = decode_packages(packages(std::move(items)).dump(), live);
    EXPECT_TRUE(view);
    return view && view->card ? view->card->items : std::vector<CardPackageView>{};
  };
  // Below 500 cents no package passes the price check (d5 alone needs 500), so the smallest
  // amounts are the edge here.
  struct Case {
    std::uint64_t cents;
    const char* funding;
    std::optional<std::uint32_t> max;
    std::uint32_t expected;  // 0: left out
  };
  // Without a count from the service, credit gets one instalment per full 500 cents, up to 18: 999
  // gives 1, 5000 gives 10, and 50000 would give 100 but stops at 18. A lower count from the
  // service wins, so 5000 with 4 stays at 4, and 0 removes the item. Debit has a single
  // instalment.
  for (const auto& c : std::vector<Case>{{500, "credit", {}, 1},
                                         {999, "credit", {}, 1},
                                         {5000, "credit", {}, 10},
                                         {9000, "credit", {}, 18},
                                         {50000, "credit", {}, 18},
                                         {5000, "credit", 0, 0},
                                         {5000, "credit", 4, 4},
                                         {500, "debit", {}, 1}}) {
    const auto items = card_items({item("d5", 5, "card", c.cents, 0, c.funding, c.max)});
    if (c.expected == 0) {
      EXPECT_TRUE(items.empty()) << c.cents;
    } else {
      ASSERT_EQ(items.size(), 1u) << c.cents;
      EXPECT_EQ(items[0].max_installments, c.expected) << c.cents;
    }
  }
  // A left-out card item still counts for the duplicate check.
  EXPECT_FALSE(decode_packages(
      packages({item("d5", 5, "card", 500, 0, "credit", 0), item("d5", 5, "card", 500, 0, "credit")}).dump(),
      live));

  // Pix items come out by credits, so d10 goes before d50. Card items are grouped by funding
  // first, credit before debit, and then by credits: d15, d50, d10, d30. The instalments follow
  // the rule above, 1500 cents giving 3, while debit at 3000 cents stays at 1.
  auto sorted = decode_packages(
      packages({item("d50", 50, "pix", 5000), item("d10", 10, "pix", 1000),
                item("d30", 30, "card", 3000, 0, "debit"), item("d50", 50, "card", 5000, 0, "credit"),
                item("d10", 10, "card", 1000, 0, "debit"), item("d15", 15, "card", 1500, 0, "credit")})
          .dump(),
      live);
  ASSERT_TRUE(sorted && sorted->card);
  EXPECT_EQ(
      serialize_packages(*sorted).dump(),
      R"({"items":[{"packageId":"d10","credits":10,"amountCents":1000,"feeCents":0},)"
      R"({"packageId":"d50","credits":50,"amountCents":5000,"feeCents":0}],"monthlyCapCredits":500,)"
      R"("maxOpenCharges":3,"card":{"mode":"mp_live","items":[)"
      R"({"packageId":"d15","funding":"credit","credits":15,"amountCents":1500,"feeCents":0,"maxInstallments":3},)"
      R"({"packageId":"d50","funding":"credit","credits":50,"amountCents":5000,"feeCents":0,"maxInstallments":10},)"
      R"({"packageId":"d10","funding":"debit","credits":10,"amountCents":1000,"feeCents":0,"maxInstallments":1},)"
      R"({"packageId":"d30","funding":"debit","credits":30,"amountCents":3000,"feeCents":0,"maxInstallments":1}]}})");

  // Three ways to lose the card section: the service's mode differs from the caller's, cards are
  // switched off, or the caller has no mode. The pix item must survive in each, and the "card" key
  // must be absent from the output, not null.
  const json with_card = packages({item("d10", 10, "pix", 1000), item("d10", 10, "card", 1000, 0, "credit")});
  for (const auto& [body, mode] : std::vector<std::pair<json, std::optional<std::string>>>{
           {packages(with_card["items"], true, "mp_test"), live},
           {packages(with_card["items"], false, "mp_live"), live},
           {with_card, std::nullopt}}) {
    auto view = decode_packages(body.dump(), mode);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->card);
    EXPECT_EQ(view->items.size(), 1u);
    EXPECT_FALSE(serialize_packages(*view).contains("card"));
  }
}

}  // namespace
}  // namespace qlm::pay
