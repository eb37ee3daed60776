/*
 * Checks the table of launch codes and the three functions that judge text against it. They differ
 * in strictness: the classifier takes the first word of a longer message, the membership test
 * takes a bare code and nothing around it, and the refusal check mixes the two. Text that matches
 * nothing comes back as "out-of-scope", not as an error or an empty string.
 */
#include "launch/codes/launch_codes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace qlm::launch {
namespace {

TEST(LaunchCodes, TableHoldsItsThreeFamiliesInByteOrder) {
  // is_sorted lets equal neighbours pass, so the distinct codes are counted as well. Their 89 is
  // the sum of the family counts below, 40 + 39 + 10, so adding a code means changing both a
  // family count and this total.
  EXPECT_TRUE(std::is_sorted(kLaunchCodeTable.begin(), kLaunchCodeTable.end()));
  EXPECT_EQ(std::set<std::string_view>(kLaunchCodeTable.begin(), kLaunchCodeTable.end()).size(), 89u);
  const auto count = [](std::string_view prefix) {
    return std::count_if(kLaunchCodeTable.begin(), kLaunchCodeTable.end(),
                         [&](std::string_view c) { return c.starts_with(prefix); });
  };
  EXPECT_EQ(count("CORE_GUARD_"), 40);
  EXPECT_EQ(count("CORE_LAUNCH_"), 39);
  EXPECT_EQ(count("CORE_PROTECT_"), 10);
}

TEST(LaunchCodes, ClassifierNamesOnlyAWholeFirstWordOfTheTable) {
  struct Case {
    // Texts with a space before CORE_ are split into two literals because a hex escape takes in
    // every hex digit that follows it: "\xA0CORE" would read the C as part of the escape. The
    // "tail" case needs no split, as t is not a hex digit.
    std::string text, expected;
  } cases[] = {
      {"", "out-of-scope"},
      {"   ", "out-of-scope"},
      {"CORE_LAUNCH_START_FAILED", "CORE_LAUNCH_START_FAILED"},
      {"CORE_LAUNCH_START_FAILED {\"code\":\"5\"}", "CORE_LAUNCH_START_FAILED"},
      {"   CORE_LAUNCH_START_FAILED", "CORE_LAUNCH_START_FAILED"},
      {"\tCORE_PROTECT_BIND", "CORE_PROTECT_BIND"},
      {"\xC2\xA0"
       "CORE_PROTECT_BIND",
       "CORE_PROTECT_BIND"},  // no-break space
      {"\xE3\x80\x80"
       "CORE_GUARD_ROLE x",
       "CORE_GUARD_ROLE"},                                     // ideographic space
      {"CORE_GUARD_ROLE\xE2\x80\xA8tail", "CORE_GUARD_ROLE"},  // line separator ends the word
      {"CORE_LAUNCH_START_FAILED:", "out-of-scope"},
      {"core_launch_start_failed", "out-of-scope"},
      {"CORE_GAME_UPDATING", "out-of-scope"},
      {"CORE_LAUNCH_ALREADY_PREPARING", "CORE_LAUNCH_ALREADY_PREPARING"},
      {"CORE_LAUNCH_ALREADY_RUNNING", "CORE_LAUNCH_ALREADY_RUNNING"},
      {"CORE_LAUNCH_ALREADY", "out-of-scope"},
      {"GRAVEWIND_LAUNCH_UNAVAILABLE", "out-of-scope"},
      {"LOCALAPPDATA is not set", "out-of-scope"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_launch_code(c.text), c.expected) << c.text;
}

TEST(LaunchCodes, MembershipIsAWholeCodeTest) {
  EXPECT_TRUE(is_launch_code("CORE_GUARD_ROLE"));
  // A family prefix alone is no member, and neither is a code with a trailing space: nothing is
  // trimmed here.
  EXPECT_FALSE(is_launch_code("CORE_GUARD"));
  EXPECT_FALSE(is_launch_code("CORE_GUARD_ROLE "));
  EXPECT_FALSE(is_launch_code("CORE_LAUNCH_START_FAILED {\"code\":\"5\"}"));
}

TEST(LaunchCodes, PrePlayRefusalsPassFiveWholeCodes) {
  EXPECT_EQ(before_play_refusal_code("CORE_GAME_GRAVEWIND_FOLDER_UNSAFE"),
            "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE");
  EXPECT_EQ(before_play_refusal_code("CORE_GAME_UPDATING"), "CORE_GAME_UPDATING");
  EXPECT_EQ(before_play_refusal_code("CORE_GAME_UPDATING "), "out-of-scope");
  EXPECT_EQ(before_play_refusal_code("CORE_GAME_DLSS_UNAVAILABLE {\"a\":\"b\"}"), "out-of-scope");
  // Detail after the code is accepted here but not for the CORE_GAME_ code above: this one is in
  // the launch table, so its first word is enough, while the others must match to the last byte.
  EXPECT_EQ(before_play_refusal_code("CORE_LAUNCH_ALREADY_RUNNING {\"a\":\"b\"}"),
            "CORE_LAUNCH_ALREADY_RUNNING");
}

}  // namespace
}  // namespace qlm::launch
