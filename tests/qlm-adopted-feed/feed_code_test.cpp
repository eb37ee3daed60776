#include "qlm-adopted-feed/feed_code.hpp"

#include <gtest/gtest.h>

#include <set>

namespace qlm::feed {
namespace {

TEST(FeedCodeName, KeyTableCodesAndTableEnds) {
  for (int c = 0; c < 10; ++c) EXPECT_EQ(error_code_name(static_cast<FeedCode>(c)), "ADOPTED_KEY_TABLE");
  EXPECT_EQ(error_code_name(10), "ADOPTED_TOO_LARGE");
  EXPECT_EQ(error_code_name(31), "ADOPTED_KEY_TABLE");
  EXPECT_EQ(error_code_name(48), "ADOPTED_EXPIRED");
  EXPECT_EQ(error_code_name(64), "ADOPTED_GUARD_FORMAT");
  EXPECT_EQ(error_code_name(77), "ADOPTED_EPOCH_REGRESSION");
}

TEST(FeedCodeName, EveryNamedCodeHasItsOwnAdoptedName) {
  std::set<std::string_view> seen;
  for (int c = 10; c <= 77; ++c) {
    const auto name = error_code_name(static_cast<FeedCode>(c));
    EXPECT_TRUE(name.starts_with("ADOPTED_")) << c;
    EXPECT_TRUE(seen.insert(name).second) << "repeated name " << name;
  }
}

}  // namespace
}  // namespace qlm::feed
