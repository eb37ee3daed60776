#include "qlm-adopted-feed/util.hpp"

#include <gtest/gtest.h>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

TEST(FeedTimestamp, AcceptedAndRefusedForms) {
  struct Case {
    const char* text;
    std::int64_t seconds;  // -1: refused with 45
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:01Z", 1},
      {"2000-02-29T00:00:00Z", 951782400},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2026-12-19T00:00:00Z", 1797638400},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"2023-02-29T12:00:00Z", -1},
      {"1900-02-29T00:00:00Z", -1},
      {"2024-13-01T00:00:00Z", -1},
      {"2024-00-01T00:00:00Z", -1},
      {"2024-04-31T00:00:00Z", -1},
      {"2024-01-00T00:00:00Z", -1},
      {"1969-12-31T23:59:59Z", -1},
      {"2024-01-01T24:00:00Z", -1},
      {"2024-01-01T00:60:00Z", -1},
      {"2024-01-01T00:00:60Z", -1},
      {"2024-01-01T00:00:00.5Z", -1},
      {"2024-01-01 00:00:00Z", -1},
      {"2024-01-01t00:00:00Z", -1},
      {"2024-01-01T00:00:00z", -1},
      {"2024-01-01T00:00:00+00:00", -1},
      {"2024-01-01T00:00:0aZ", -1},
      {"2024-1-01T00:00:00Z", -1},
      {"+024-01-01T00:00:00Z", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    auto r = parse_timestamp(c.text);
    if (c.seconds < 0) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), code::kTimestamp) << c.text;
    } else {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(*r, c.seconds) << c.text;
    }
  }
}

TEST(FeedTimestamp, CivilDaysAndDigits) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1970, 3, 1), 59);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(parse_digits("2024", 4), 2024u);
  EXPECT_EQ(parse_digits("075", 3), 75u);
  EXPECT_EQ(parse_digits("1a", 2), std::nullopt);
  EXPECT_EQ(parse_digits("1", 2), std::nullopt);
}

TEST(FeedHex, LowerEncodingAndStrictDecoding) {
  const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(hex_lower(bytes), "00abff");
  EXPECT_EQ(hex_lower({}), "");

  const std::string mixed = "00112233445566778899AaBbCcDdEeFf00112233445566778899aabbccddeeff";
  auto d = parse_hex32(mixed);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)[10], 0xAA);
  EXPECT_EQ((*d)[15], 0xFF);
  EXPECT_EQ(parse_hex32_lower(mixed).error(), code::kHex);
  EXPECT_TRUE(parse_hex32_lower(hex_lower(*d)));
  EXPECT_EQ(hex_lower(*parse_hex32_lower(hex_lower(*d))), hex_lower(*d));
  for (const std::string& bad : {mixed.substr(1), mixed + "0", std::string(63, '0') + "g", std::string()}) {
    EXPECT_EQ(parse_hex32(bad).error(), code::kHex) << bad;
    EXPECT_EQ(parse_hex32_lower(bad).error(), code::kHex) << bad;
  }
}

TEST(FeedSha256, KnownDigests) {
  EXPECT_EQ(hex_lower(sha256_digest({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_lower(sha256_digest(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_lower(sha256_digest(as_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace qlm::feed
