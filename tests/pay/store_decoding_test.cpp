/*
 * Checks the decoders that turn the service's snake_case replies into views, and the serializers
 * that write those views as camelCase JSON. Most checks start from a valid reply of the fake,
 * change one thing and look at whether the decoder still accepts it. Bad ids, times and ranges
 * refuse the whole reply, while an unknown state or reason is replaced or dropped so that the rest
 * stays usable.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fakes/pay_service.hpp"
#include "pay/store_views.hpp"

namespace qlm::pay {
namespace {

using fakes::PayServiceFake;
using nlohmann::json;

struct Case {
  const char* name;
  // Edits the copied reply in place; an empty lambda leaves it as the fake sent it.
  std::function<void(json&)> change;
  bool accepted;
};

// The decoder is a template parameter, so a test can pass a lambda that binds the expected game or
// offer and reduces the result to accepted or refused.
template <class Decode>
void run_cases(const json& base, const std::vector<Case>& cases, Decode decode) {
  for (const auto& c : cases) {
    // A fresh copy per case keeps one case's change from leaking into the next.
    json body = base;
    c.change(body);
    EXPECT_EQ(decode(body.dump()), c.accepted) << c.name;
  }
}

TEST(StoreDecodingTest, UsdtWalletAndIntent) {
  // The network name must match in case too, so "TRON" is refused. substr(1) drops the first
  // character and leaves the address one short.
  run_cases(PayServiceFake::usdt_wallet(),
            {{"as sent", [](json&) {}, true},
             {"network TRON", [](json& w) { w["network"] = "TRON"; }, false},
             {"short address", [](json& w) { w["address"] = std::string(w["address"]).substr(1); }, false},
             {"bad time", [](json& w) { w["linked_at"] = ""; }, false}},
            [](const std::string& b) { return decode_usdt_wallet(b).has_value(); });
  // The network is checked on the way in but not passed on: the output holds just the address and
  // the time.
  EXPECT_EQ(serialize_wallet_link(*decode_usdt_wallet(PayServiceFake::usdt_wallet().dump())).dump(),
            R"({"address":")" + std::string(PayServiceFake::tron_address) +
                R"(","linkedAt":"2026-01-02T03:04:05Z"})");

  run_cases(
      PayServiceFake::usdt_intent(),
      {{"as sent", [](json&) {}, true},
       {"token usdt", [](json& i) { i["token"] = "usdt"; }, false},
       {"other contract", [](json& i) { i["token_contract"] = "TXYZabcdefghijkmnopqrstuvwxyz12345"; }, false},
       {"two credits per usdt", [](json& i) { i["credits_per_usdt"] = 2; }, false},
       {"seven suggestions", [](json& i) { i["suggested_amounts"] = {1, 2, 3, 4, 5, 6, 7}; }, false},
       {"suggestion 0", [](json& i) { i["suggested_amounts"] = {0}; }, false},
       {"no suggestions", [](json& i) { i["suggested_amounts"] = json::array(); }, true},
       {"cap 0",
        [](json& i) {
          // The remaining amount is lowered together with the cap. Otherwise it would exceed the
          // cap, and the case would be refused by that rule instead of by the cap of 0.
          i["monthly_cap_credits"] = 0;
          i["month_remaining_credits"] = 0;
        },
        false},
       {"cap 1000001", [](json& i) { i["monthly_cap_credits"] = 1000001; }, false},
       {"remaining above cap", [](json& i) { i["month_remaining_credits"] = 1001; }, false},
       {"bad min amount", [](json& i) { i["min_amount"] = "5"; }, false},
       {"bad receive address", [](json& i) { i["receive_address"] = "x"; }, false}},
      [](const std::string& b) { return decode_usdt_intent(b).has_value(); });

  // Filled member by member: g++ 12 at -O3 takes the nested braced form for a read of an
  // uninitialised string (a false maybe-uninitialized).
  UsdtDepositView view;
  view.receive_address = "TRecv";
  view.qr.path = "M4 4h1v1h-1z";
  view.qr.side = 29;
  view.from_address = "TFrom";
  view.min_amount = "5.000000";
  view.suggested_amounts = {10, 25};
  view.monthly_cap_credits = 1000;
  view.month_remaining_credits = 900;
  // Comparing the dumped text pins the key order as well as the values. The order is not
  // alphabetical, which is what a plain nlohmann::json object would give.
  EXPECT_EQ(
      serialize_usdt_intent_view(view).dump(),
      R"({"receiveAddress":"TRecv","qr":{"path":"M4 4h1v1h-1z","side":29},"fromAddress":"TFrom",)"
      R"("minAmount":"5.000000","suggestedAmounts":[10,25],"monthlyCapCredits":1000,"monthRemainingCredits":900})");
}

TEST(StoreDecodingTest, OffersAndQuotes) {
  // The decoder is told which game was asked for, so a well-formed reply about another game is
  // refused. The quantity limit includes its end: 1000000000 passes and 1000000001 does not.
  const auto offers = [](const std::string& b) { return decode_offers(b, "gravewind").has_value(); };
  run_cases(PayServiceFake::offers(),
            {{"as sent", [](json&) {}, true},
             {"other game", [](json& o) { o["game_id"] = "othergame"; }, false},
             {"table 0", [](json& o) { o["table_version"] = 0; }, false},
             {"quantity 1e9", [](json& o) { o["offers"][0]["quantity"] = 1000000000; }, true},
             {"quantity above", [](json& o) { o["offers"][0]["quantity"] = 1000000001; }, false},
             {"bad offer id", [](json& o) { o["offers"][0]["offer_id"] = "Coins"; }, false},
             {"51 offers",
              [](json& o) {
                for (int i = 0; i < 50; ++i) o["offers"].push_back(o["offers"][0]);
              },
              false}},
            offers);
  // A quote is tied to the requested game and offer. One for coins-200 is refused when coins-100
  // was asked for, even though nothing else in it is wrong.
  const auto quotes = [](const std::string& b) {
    return decode_quote(b, "gravewind", "coins-100").has_value();
  };
  run_cases(PayServiceFake::quote(),
            {{"as sent", [](json&) {}, true},
             {"other offer", [](json& q) { q["offer_id"] = "coins-200"; }, false},
             {"other game", [](json& q) { q["game_id"] = "x-game"; }, false},
             {"table 0", [](json& q) { q["table_version"] = 0; }, false},
             {"bad quote id", [](json& q) { q["quote_id"] = "q"; }, false},
             {"bad expiry", [](json& q) { q["expires_at"] = "soon"; }, false}},
            quotes);
}

TEST(StoreDecodingTest, Conversions) {
  const auto view_of = [](json c) { return decode_conversion(c.dump()); };
  json queued = PayServiceFake::conversion();
  // "queued" is not a state the decoder knows. It is shown as "processing" instead of failing the
  // reply, so a new state on the service does not hide the conversion.
  queued["state"] = "queued";
  EXPECT_EQ(view_of(queued)->state, "processing");
  // A reason with spaces or a capital is dropped while the conversion is still accepted; compare
  // "game_rejected" below, which is kept.
  for (const char* reason : {"out of stock", "Expired"}) {
    json c = PayServiceFake::conversion();
    c["cancel_reason"] = reason;
    auto view = view_of(c);
    ASSERT_TRUE(view) << reason;
    EXPECT_FALSE(serialize_conversion(*view).contains("cancelReason")) << reason;
  }
  json kept = PayServiceFake::conversion();
  kept["cancel_reason"] = "game_rejected";
  EXPECT_EQ(view_of(kept)->cancel_reason, "game_rejected");
  json hold = PayServiceFake::conversion();
  // Unlike a bad reason, a hold time that does not parse refuses the whole conversion.
  hold["trade_hold_until"] = "tomorrow";
  EXPECT_FALSE(view_of(hold));
  EXPECT_EQ(
      serialize_conversion(*view_of(PayServiceFake::conversion())).dump(),
      R"({"conversionId":"0a1b2c3d-4e5f-4a6b-9c7d-8e9fa0b1c2d3","gameId":"gravewind","offerId":"coins-100",)"
      R"("credits":10,"currency":"platinum","quantity":100,"state":"pending","createdAt":"2026-01-02T03:04:05Z"})");
}

TEST(StoreDecodingTest, TiersAndMemberships) {
  json tiers = PayServiceFake::tiers();
  // With bronze added and then swapped with the first entry, the tiers no longer arrive in rank
  // order, yet they must come out as ranks 1, 2, 3. Bronze costs 50, less than the others, so
  // sorting by price would give a different order. Its term of 366 days is the longest accepted
  // one; 367 is refused below.
  tiers["tiers"].push_back({{"tier_id", "bronze"}, {"rank", 3}, {"price_credits", 50}, {"term_days", 366}});
  std::swap(tiers["tiers"][0], tiers["tiers"][2]);
  auto view = decode_founder_tiers(tiers.dump(), "gravewind");
  ASSERT_TRUE(view);
  EXPECT_EQ(serialize_tiers(*view).dump(),
            R"({"gameId":"gravewind","activationOpen":true,"tiers":[)"
            R"({"tierId":"silver","rank":1,"priceCredits":100,"termDays":30},)"
            R"({"tierId":"gold","rank":2,"priceCredits":200,"termDays":30},)"
            R"({"tierId":"bronze","rank":3,"priceCredits":50,"termDays":366}]})");
  run_cases(PayServiceFake::tiers(),
            {{"term 367", [](json& t) { t["tiers"][0]["term_days"] = 367; }, false},
             {"rank 0", [](json& t) { t["tiers"][0]["rank"] = 0; }, false},
             {"other game", [](json& t) { t["game_id"] = "othergame"; }, false},
             {"ten tiers",
              [](json& t) {
                // The fake sends two tiers, so eight copies make ten.
                for (int i = 0; i < 8; ++i) t["tiers"].push_back(t["tiers"][0]);
              },
              false}},
            [](const std::string& b) { return decode_founder_tiers(b, "gravewind").has_value(); });

  // Two unknown values in one reply: the state falls back to "processing", and the end reason
  // "refunded" is left out of the output. The membership itself is still accepted.
  json refunded = PayServiceFake::membership();
  refunded["end_reason"] = "refunded";
  refunded["state"] = "paused";
  auto m = decode_membership_reply(refunded.dump());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->state, "processing");
  EXPECT_EQ(
      serialize_membership_view(*m).dump(),
      R"({"membershipId":"11111111-2222-4333-a444-555555555555","gameId":"gravewind","tierId":"silver",)"
      R"("rank":1,"priceCredits":100,"state":"processing","startsAt":"2026-01-02T03:04:05Z",)"
      R"("endsAt":"2026-02-01T03:04:05Z"})");
  json expired = PayServiceFake::membership();
  expired["end_reason"] = "expired";
  expired["ended_at"] = "2026-02-01T03:04:05Z";
  EXPECT_EQ(decode_membership_reply(expired.dump())->end_reason, "expired");
  json rank10 = PayServiceFake::membership();
  rank10["rank"] = 10;
  EXPECT_FALSE(decode_membership_reply(rank10.dump()));
  // The cursor is accepted and has no effect on the list. A hundred memberships pass, and one more
  // refuses the whole list instead of cutting it short.
  json page = {{"items", json::array()}, {"next_cursor", "ignored"}};
  for (int i = 0; i < 100; ++i) page["items"].push_back(PayServiceFake::membership());
  EXPECT_EQ(decode_memberships(page.dump())->size(), 100u);
  page["items"].push_back(PayServiceFake::membership());
  EXPECT_FALSE(decode_memberships(page.dump()));
}

}  // namespace
}  // namespace qlm::pay
