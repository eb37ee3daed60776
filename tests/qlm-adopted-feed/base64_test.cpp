#include "qlm-adopted-feed/base64.hpp"

#include <gtest/gtest.h>

#include "fixture_keys.hpp"
#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

std::string decoded(std::string_view text, std::size_t cap = 100) {
  auto r = decode_base64_capped(text, cap);
  if (!r) return "code " + std::to_string(r.error());
  return std::string(r->begin(), r->end());
}

TEST(FeedBase64, StrictDecoding) {
  EXPECT_EQ(decoded(""), "");
  EXPECT_EQ(decoded("Zg=="), "f");
  EXPECT_EQ(decoded("Zm8="), "fo");
  EXPECT_EQ(decoded("Zm9v"), "foo");
  EXPECT_EQ(decoded("+/+/"), std::string("\xfb\xff\xbf"));
  EXPECT_EQ(decoded("Zg"), "code 23");  // missing padding
  EXPECT_EQ(decoded("Zg="), "code 23");
  EXPECT_EQ(decoded("Zh=="), "code 23");  // non-zero trailing bits
  EXPECT_EQ(decoded("Zm9="), "code 23");
  EXPECT_EQ(decoded("Z==="), "code 23");
  EXPECT_EQ(decoded("===="), "code 23");
  EXPECT_EQ(decoded("Zg==Zg=="), "code 23");  // padding inside
  EXPECT_EQ(decoded("Zm9v\n"), "code 23");
  EXPECT_EQ(decoded("Zm 9"), "code 23");
  EXPECT_EQ(decoded("Zm-_"), "code 23");  // URL alphabet
}

TEST(FeedBase64, CapsAreTestedBeforeAndAfterDecoding) {
  // cap 4: at most 8 characters; "Zm9vYmE=" decodes to 5 bytes.
  EXPECT_EQ(decoded("Zm9vYg==", 4), "foob");
  EXPECT_EQ(decoded("Zm9vYmE=", 4), "code 10");
  EXPECT_EQ(decoded("Zm9vYmFy", 4), "code 10");
  EXPECT_EQ(decoded("Zm9vYmFyZg==", 4), "code 10");
  // Too long is 10 even when the text is not base64 at all.
  EXPECT_EQ(decoded("!!!!!!!!!!!!", 4), "code 10");
  // The payload cap's text limit.
  EXPECT_EQ(decode_base64_capped(std::string(5592409, 'A'), 4194304).error(), code::kTooLarge);
  EXPECT_EQ(decode_base64_capped(std::string(5592408, 'A'), 4194304).error(),
            code::kTooLarge);  // 4194306 bytes
  EXPECT_EQ(decode_base64_capped(std::string(5592404, 'A'), 4194304)->size(), 4194303u);
}

TEST(FeedBase64, Signatures) {
  Signature sig{};
  for (std::size_t i = 0; i < sig.size(); ++i) sig[i] = static_cast<std::uint8_t>(i * 7);
  const std::string text = fixture::base64(sig);
  ASSERT_EQ(text.size(), 88u);
  auto back = decode_signature(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sig);
  EXPECT_EQ(decode_signature(text.substr(0, 86)).error(), code::kBase64);  // padding dropped
  EXPECT_EQ(decode_signature(text + "AAAA").error(), code::kSignatureLength);
  EXPECT_EQ(decode_signature(fixture::base64(std::string(63, 'x'))).error(), code::kSignatureLength);
  EXPECT_EQ(decode_signature(fixture::base64(std::string(65, 'x'))).error(), code::kSignatureLength);
  EXPECT_EQ(decode_signature("").error(), code::kSignatureLength);
}

}  // namespace
}  // namespace qlm::feed
