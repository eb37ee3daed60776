/*
 * Pins the accepted spellings of values exchanged with the pay service: identifiers, page cursors,
 * times, USDT amounts and TRON addresses. Each checker takes text and returns yes or no, and most
 * refused samples differ from a good one in a single respect, so a failure points at one rule.
 */
#include "pay/pay_values.hpp"

#include <gtest/gtest.h>

namespace qlm::pay {
namespace {

TEST(PayValuesTest, IdentifierForms) {
  EXPECT_TRUE(is_uuid_form("6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab"));
  // Upper case is refused, and so are version digits 0 and 9 and the variant digit c. The fifth
  // sample has the right length but lacks a dash.
  for (const char* bad : {"6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB", "6f1c2d3e-4b5a-0c6d-8e7f-0123456789ab",
                          "6f1c2d3e-4b5a-9c6d-8e7f-0123456789ab", "6f1c2d3e-4b5a-4c6d-ce7f-0123456789ab",
                          "6f1c2d3e4b5a-4c6d-8e7f-0123456789abc", "6f1c2d3e-4b5a-4c6d-8e7f-0123456789a", ""})
    EXPECT_FALSE(is_uuid_form(bad)) << bad;
  EXPECT_TRUE(is_game_id_form("gravewind"));
  EXPECT_TRUE(is_game_id_form("g2-x"));
  // A game id needs at least two characters and takes no underscore, whereas a slug may be one
  // letter long and may contain underscores. Both refuse 33 characters.
  for (const std::string& bad :
       {std::string("g"), std::string("2g"), std::string("g_x"), std::string("Gx"), std::string(33, 'g')})
    EXPECT_FALSE(is_game_id_form(bad));
  EXPECT_TRUE(is_slug_id("a"));
  EXPECT_TRUE(is_slug_id("coins_100-x"));
  for (const std::string& bad : {std::string(), std::string("_a"), std::string("1a"), std::string("a b"),
                                 std::string("aB"), std::string(33, 'a')})
    EXPECT_FALSE(is_slug_id(bad));
  EXPECT_TRUE(is_cursor_form("abc-1_Z"));
  EXPECT_TRUE(is_cursor_form(std::string(128, 'a')));
  EXPECT_FALSE(is_cursor_form(std::string(129, 'a')));
  EXPECT_FALSE(is_cursor_form("a=b"));
  EXPECT_FALSE(is_cursor_form(""));
}

TEST(PayValuesTest, Rfc3339Times) {
  // Lower-case t and z, a leap second of 60 and the offset -00:00 all pass. February 29 passes for
  // 2024 and fails for 2025, so the day is checked against the year.
  for (const char* good :
       {"2026-01-02T03:04:05Z", "2026-01-02t03:04:05z", "2026-01-02T03:04:05.123456789+05:30",
        "2024-02-29T23:59:60-00:00", "2026-12-31T00:00:00+23:59"})
    EXPECT_TRUE(is_rfc3339_time(good)) << good;
  for (const char* bad : {"2026-01-02T03:04:05", "2026-01-02 03:04:05Z", "2026-13-02T03:04:05Z",
                          "2025-02-29T03:04:05Z", "2026-01-02T24:04:05Z", "2026-01-02T03:04:05.Z",
                          "2026-01-02T03:04:05+0530", "2026-01-02T03:04:05Zx", "26-01-02T03:04:05Z", ""})
    EXPECT_FALSE(is_rfc3339_time(bad)) << bad;
  // 40 bytes pass, 41 do not.
  const std::string forty = "2026-01-02T03:04:05." + std::string(19, '1') + "Z";
  // The part up to the dot has 20 characters; 19 digits and the Z make 40.
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_TRUE(is_rfc3339_time(forty));
  EXPECT_FALSE(is_rfc3339_time("2026-01-02T03:04:05." + std::string(20, '1') + "Z"));
}

TEST(PayValuesTest, UsdtAmountsAndTronAddresses) {
  // Exactly six decimals are required, with at most twelve digits before the dot and no padding
  // zero.
  for (const char* good : {"0.000000", "25.000000", "999999999999.999999"}) EXPECT_TRUE(is_usdt_amount(good));
  for (const char* bad : {"25.00", "025.000000", "1000000000000.000000", "-1.000000", ".000000", "1.0000000",
                          " 1.000000", "1,000000"})
    EXPECT_FALSE(is_usdt_amount(bad)) << bad;
  EXPECT_TRUE(is_tron_address_shape("TXYZabcdefghijkmnopqrstuvwxyz12345"));
  // The last three samples keep the full 34 characters, so they fail only for l, O and 0, which
  // Base58 leaves out.
  for (const char* bad : {"TXYZabcdefghijkmnopqrstuvwxyz1234", "AXYZabcdefghijkmnopqrstuvwxyz12345",
                          "TXYZabcdefghijklmnopqrstuvwxyz1234", "TXYZabcdefghijkmnopqrstuvwxyz1234O",
                          "TXYZabcdefghijkmnopqrstuvwxyz12340"})
    EXPECT_FALSE(is_tron_address_shape(bad)) << bad;
}

}  // namespace
}  // namespace qlm::pay
