/*
 * Table-driven checks of two text parsers: one tells whether a string has the shape of a prefixed
 * token, the other reads a Retry-After value as whole seconds or as nothing.
 */
#include "qlmid/token_shape.hpp"

#include <gtest/gtest.h>

#include "qlmid/account_transport.hpp"

namespace qlm::qlmid {
namespace {

TEST(TokenShape, PrefixAndFortyThreeBase64UrlCharacters) {
  const std::string body(43, 'A');
  struct Case {
    std::string token;
    bool expected;
  };
  // A good token has 48 characters, 5 of prefix and 43 of body. The rows ending in =, + or / drop
  // one body character first, so the length stays right and only the alphabet can refuse them.
  const Case cases[] = {
      {"qlmr_" + body, true},
      {"qlmr_" + std::string("abcXYZ019-_") + std::string(32, 'z'), true},
      {"qlmr_" + body.substr(1), false},        // 47
      {"qlmr_" + body + "A", false},            // 49
      {"qlmr_" + body.substr(1) + "=", false},  // padding
      {"qlmr_" + body.substr(1) + "+", false},
      {"qlmr_" + body.substr(1) + "/", false},
      {"QLMR_" + body, false},  // prefix in another case
      {"qlmd_" + body, false},  // another kind
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_prefixed_token(c.token, token_prefix::refresh), c.expected) << c.token;
  }
}

TEST(RetryAfter, DeltaSecondsOnly) {
  struct Case {
    std::string value;
    std::optional<std::uint64_t> expected;
  };
  // 18446744073709551615 is the largest 64-bit unsigned value; one more must give nothing instead
  // of wrapping to 0.
  const Case cases[] = {
      {"120", 120},
      {"  120\t", 120},
      {"+120", 120},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"-5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"12\x01", std::nullopt},
      {"12\xC3\xA9", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_retry_after(c.value), c.expected) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace qlm::qlmid
