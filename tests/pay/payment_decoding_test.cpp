/*
 * Checks the way of a payment from the service's JSON to the JSON handed on by the launcher.
 * decode_payment_wire parses and validates the text, decode_payment turns the wire form into a
 * view, and serialize_payment_view writes that view. Pages and USDT deposits have decoders of
 * their own that work on lists. The samples come from PayServiceFake and are altered one rule at a
 * time, so they must be valid to begin with.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fakes/pay_service.hpp"
#include "fakes/pix_brcode.hpp"
#include "pay/payment_views.hpp"

namespace qlm::pay {
namespace {

using fakes::PayServiceFake;
using nlohmann::json;

// One payment and whether decoding must accept it; the name is printed when the result differs.
struct Case {
  const char* name;
  json payment;
  bool accepted;
};

// Takes the base by value, so the change touches a copy and the shared sample stays intact for the
// following rows.
json with(json base, const std::function<void(json&)>& change) {
  change(base);
  return base;
}

TEST(PaymentDecodingTest, PaymentRules) {
  const json pix = PayServiceFake::pix_payment();
  const json card = PayServiceFake::card_payment();
  const json usdt = PayServiceFake::usdt_payment(PayServiceFake::payment_id);
  // The parts of a payment must agree with each other. A fee has to stay below the amount, so 1000
  // of 1000 is refused. A pix payment may carry neither a card nor a usdt part. The card part may
  // be missing from a card payment, but a usdt payment needs its usdt part, no fee, and an amount
  // that matches its credits: 24.999999 for 25 credits fails.
  const std::vector<Case> cases = {
      {"pix d10", pix, true},
      {"upper-case id", with(pix, [](json& p) { p["payment_id"] = "6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB"; }),
       false},
      {"fee equal to amount", with(pix, [](json& p) { p["fee_cents"] = 1000; }), false},
      {"amount too large", with(pix, [](json& p) { p["amount_cents"] = 100001; }), false},
      {"package d20", with(pix, [](json& p) { p["package_id"] = "d20"; }), false},
      {"pix with card", with(pix, [&](json& p) { p["card"] = card["card"]; }), false},
      {"pix with usdt", with(pix, [&](json& p) { p["usdt"] = usdt["usdt"]; }), false},
      {"credits 0", with(pix, [](json& p) { p["credits"] = 0; }), false},
      {"credits above a million", with(pix, [](json& p) { p["credits"] = 1000001; }), false},
      {"created without zone", with(pix, [](json& p) { p["created_at"] = "2026-01-02T03:04:05"; }), false},
      {"bad paid_at", with(pix, [](json& p) { p["paid_at"] = "yesterday"; }), false},
      {"other method", with(pix, [](json& p) { p["method"] = "boleto"; }), false},
      {"card without card ref", with(card, [](json& p) { p.erase("card"); }), true},
      {"card", card, true},
      {"card 19 installments", with(card, [](json& p) { p["card"]["installments"] = 19; }), false},
      {"card 0 installments", with(card, [](json& p) { p["card"]["installments"] = 0; }), false},
      {"card prepaid", with(card, [](json& p) { p["card"]["funding"] = "prepaid"; }), false},
      {"card mode other", with(card, [](json& p) { p["card"]["card_mode"] = "mp_sandbox"; }), false},
      {"usdt 25", usdt, true},
      {"usdt amount below credits", with(usdt, [](json& p) { p["usdt"]["amount"] = "24.999999"; }), false},
      {"usdt two decimals", with(usdt, [](json& p) { p["usdt"]["amount"] = "25.00"; }), false},
      {"usdt leading zero", with(usdt, [](json& p) { p["usdt"]["amount"] = "025.000000"; }), false},
      {"usdt cents mismatch", with(usdt, [](json& p) { p["amount_cents"] = 2499; }), false},
      {"usdt with fee", with(usdt, [](json& p) { p["fee_cents"] = 1; }), false},
      {"usdt without ref", with(usdt, [](json& p) { p.erase("usdt"); }), false},
      {"usdt package d10", with(usdt, [](json& p) { p["package_id"] = "d10"; }), false},
      {"usdt hash upper", with(usdt, [](json& p) { p["usdt"]["tx_hash"] = "A" + std::string(63, 'a'); }),
       false},
      {"usdt network", with(usdt, [](json& p) { p["usdt"]["network"] = "TRON"; }), false},
      {"usdt from address", with(usdt, [](json& p) { p["usdt"]["from_address"] = "0xabc"; }), false},
      {"usdt overflow",
       with(usdt,
            [](json& p) {
              // Times 100 this is 18446744073709551700, beyond the largest 64-bit value of
              // 18446744073709551615. Unchecked unsigned arithmetic would wrap it to 84, so the
              // payment has to be refused.
              p["credits"] = 184467440737095517ull;
              p["amount_cents"] = 0;
            }),
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_payment_wire(c.payment.dump()).has_value(), c.accepted) << c.name;
  // Missing members are reported as a bad response, not as invalid input by the user.
  EXPECT_EQ(decode_payment_wire("{}").error(), pay_error_message("PAY_BAD_RESPONSE"));
}

TEST(PaymentDecodingTest, ViewsLeaveAbsentFieldsOut) {
  auto refunded = PayServiceFake::pix_payment();
  // The wire form accepts this state, but the view shows it as processing, as the expected text
  // below has it.
  refunded["state"] = "refunded";
  auto wire = decode_payment_wire(refunded.dump());
  ASSERT_TRUE(wire);
  // The pix code is present in the wire form yet absent from the view of this payment, so the view
  // step is what leaves it out.
  EXPECT_EQ(wire->pix_copia_cola, fakes::pix_brcode());
  EXPECT_EQ(
      serialize_payment_view(*decode_payment(*wire)).dump(),
      R"({"paymentId":"6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab","state":"processing","packageId":"d10",)"
      R"("credits":10,"method":"pix","amountCents":1000,"feeCents":0,"createdAt":"2026-01-02T03:04:05Z",)"
      R"("expiresAt":"2026-01-02T04:04:05.123+00:00"})");
  auto card = decode_payment(*decode_payment_wire(PayServiceFake::card_payment().dump()));
  ASSERT_TRUE(card);
  const auto card_json = serialize_payment_view(*card);
  EXPECT_EQ(card_json["installments"], 3);
  EXPECT_EQ(card_json["cardFunding"], "credit");
  auto bare = PayServiceFake::card_payment();
  // Without the card part both card keys must be missing, not null; deposits further down follow
  // the opposite rule.
  bare.erase("card");
  const auto bare_json = serialize_payment_view(*decode_payment(*decode_payment_wire(bare.dump())));
  EXPECT_FALSE(bare_json.contains("installments"));
  EXPECT_FALSE(bare_json.contains("cardFunding"));
  const auto usdt_json = serialize_payment_view(
      *decode_payment(*decode_payment_wire(PayServiceFake::usdt_payment(PayServiceFake::payment_id).dump())));
  EXPECT_EQ(usdt_json["usdtAmount"], "25.000000");
  EXPECT_EQ(usdt_json["usdtTxHash"], std::string(64, 'a'));
}

// Builds a page by repeating the same pix payment, so the items share one id and the accepted
// pages also show that duplicates are not refused. Without a cursor the next_cursor key is left
// out.
json page_of(std::size_t count, std::optional<std::string> cursor = std::nullopt) {
  json items = json::array();
  for (std::size_t i = 0; i < count; ++i) items.push_back(PayServiceFake::pix_payment());
  json page = {{"items", items}};
  if (cursor) page["next_cursor"] = *cursor;
  return page;
}

TEST(PaymentDecodingTest, PagesAndDeposits) {
  // A page holds at most 100 payments; the item after that fails the page instead of being cut
  // off.
  EXPECT_TRUE(decode_payments_page(page_of(100).dump()));
  EXPECT_FALSE(decode_payments_page(page_of(101).dump()));
  auto bad_third = page_of(3);
  // Only the third item is broken, yet the whole page is refused. Skipping it would hide a payment
  // from the list without notice.
  bad_third["items"][2]["method"] = "x";
  EXPECT_FALSE(decode_payments_page(bad_third.dump()));
  // The cursor is checked along with the items: 129 characters are one too many, and an equals
  // sign is not allowed.
  EXPECT_FALSE(decode_payments_page(page_of(1, std::string(129, 'a')).dump()));
  EXPECT_FALSE(decode_payments_page(page_of(1, "a=b").dump()));
  auto empty = decode_payments_page(R"({"items":[]})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(serialize_payments_page(*empty).dump(), R"({"items":[]})");
  EXPECT_EQ(decode_payments_page(page_of(1, "c-1").dump())->next_cursor, "c-1");

  auto mixed = page_of(2, "next");
  // Inserting at index 1 puts the USDT payment between two pix ones, so the filter has to skip
  // items on both sides of it.
  mixed["items"].insert(mixed["items"].begin() + 1,
                        PayServiceFake::usdt_payment("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));
  auto deposits = decode_usdt_deposits(mixed.dump());
  ASSERT_TRUE(deposits);
  // Payments by other methods are dropped without an error, and just the USDT one remains. The
  // result is a plain list, so the page's cursor is not part of it.
  ASSERT_EQ(deposits->size(), 1u);
  EXPECT_EQ(serialize_usdt_deposit(*deposits).dump(),
            R"([{"paymentId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","state":"paid","credits":25,)"
            R"("createdAt":"2026-01-02T03:04:05Z","amount":"25.000000","txHash":")" +
                std::string(64, 'a') + R"("}])");
  // A deposit without its amount or hash still carries both keys, as null.
  EXPECT_EQ(
      serialize_usdt_deposit({UsdtDepositEntry{"p", "created", 5, "t", std::nullopt, std::nullopt}}).dump(),
      R"([{"paymentId":"p","state":"created","credits":5,"createdAt":"t","amount":null,"txHash":null}])");
}

}  // namespace
}  // namespace qlm::pay
