/*
 * Feeds short texts to parse_feed_json and compares the code it answers, with 255 for success. The
 * codes also fix the order of the checks, since several texts break two rules and the expected
 * code tells which is seen first. The grammar table runs each text under two sets of limits that
 * differ only in integers_only. The other tests cover the depth, item and member limits, the
 * values read back, the lookup of members, and long runs of text.
 */
#include "qlm-adopted-feed/json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

// In order: nesting depth, items in an array, members in an object, integers_only.
constexpr JsonLimits kStrict{8, 65536, 16, true};
constexpr JsonLimits kLoose{8, 65536, 16, false};

// Turns success into kOk (255), so accepted and refused texts can share one column of expected
// codes.
FeedCode outcome(std::string_view text, const JsonLimits& limits) {
  auto v = parse_feed_json(text, limits);
  return v ? code::kOk : v.error();
}

std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Writes members k0, k1 and so on, all null; last_key, when given, replaces the final key. It goes
// in unescaped, so it can carry a broken escape. With n = 2 and "k0" the result is
// {"k0":null,"k0":null}.
std::string object_with_members(int n, std::string last_key = "") {
  std::string s = "{";
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += ",";
    s += "\"" + (i + 1 == n && !last_key.empty() ? last_key : "k" + std::to_string(i)) + "\":null";
  }
  return s + "}";
}

struct Case {
  std::string input;
  FeedCode strict;  // with integers_only
  FeedCode loose;   // without
};

// The two columns part only on numbers. With integers_only, anything beyond a plain integer up to
// 2^53 - 1 is 15, even when it is not valid JSON: "01" is 15 strict but 12 loose. ".5" and "+1"
// are 12 in both, as no value can start that way.
TEST(FeedJson, GrammarTable) {
  const std::vector<Case> cases = {
      {"", 12, 12},
      {" \t\r\n", 12, 12},
      {"{}", 255, 255},
      {" {} \n\n ", 255, 255},
      {"{} x", 12, 12},
      {"{}{}", 12, 12},
      {"\f{}", 12, 12},  // form feed is not whitespace
      {"[1,]", 12, 12},
      {"{\"a\":1,}", 12, 12},
      {"{\"a\" 1}", 12, 12},
      {"{a:1}", 12, 12},
      {"[1 2]", 12, 12},
      {"[", 12, 12},
      {"{\"a\":", 12, 12},
      {"tru", 12, 12},
      {"nul", 12, 12},
      {"truex", 12, 12},
      {"[true,false,null]", 255, 255},
      {"x", 12, 12},
      // Numbers.
      {"0", 255, 255},
      {"9007199254740991", 255, 255},  // 2^53 - 1
      {"9007199254740992", 15, 255},   // 2^53
      {"12345678901234567", 15, 255},  // 17 digits
      {"1.5", 15, 255},
      {"1.0", 15, 255},
      {"-1", 15, 255},
      {"-0", 15, 255},
      {"1e3", 15, 255},
      {"1E+3", 15, 255},
      {"01", 15, 12},
      {"00", 15, 12},
      {"-", 15, 12},
      {"1.", 15, 12},
      {".5", 12, 12},
      {"1e", 15, 12},
      {"1e+", 15, 12},
      {"+1", 12, 12},
      // Strings.
      {"\"\\u0041\"", 255, 255},
      {"\"\\ud83d\\ude00\"", 255, 255},
      {"\"\\ud83d\"", 12, 12},
      {"\"\\ude00\"", 12, 12},
      {"\"\\ud83d\\u0041\"", 12, 12},
      {"\"\\ud83dx\"", 12, 12},
      {"\"\\u00e9\"", 255, 255},
      {"\"\\u00E9\"", 255, 255},
      {"\"\\u0085\"", 16, 16},
      {"\"\\u007f\"", 16, 16},
      {"\"\\u0000\"", 16, 16},
      {"\"\\n\"", 16, 16},
      {"\"\\t\"", 16, 16},
      {"\"a\tb\"", 16, 16},
      {"\"\x7f\"", 16, 16},
      {"\"\xc2\x85\"", 16, 16},  // C1 control in UTF-8
      {"\"\\/\"", 255, 255},
      {"\"\\\\\\\"\"", 255, 255},
      {"\"\\x\"", 12, 12},
      {"\"\\u12\"", 12, 12},
      {"\"\\u12g4\"", 12, 12},
      {"\"abc", 12, 12},
      {"\"\\", 12, 12},
      {"\"\xff\"", 12, 12},
      {"\"\xc0\xaf\"", 12, 12},          // overlong solidus
      {"\"\xed\xa0\x80\"", 12, 12},      // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", 12, 12},  // above U+10FFFF
      {"\"\xe2\x82\"", 12, 12},          // truncated
      {"\"\xe2\x82\xac\"", 255, 255},    // euro sign
      {"\"\xff\\n\"", 12, 12},           // bad UTF-8 reported before the control character
      // Keys.
      {"{\"a\":1,\"\\u0061\":2}", 14, 14},
      {"{\"a\":1,\"A\":2}", 255, 255},
      {"{\"a\":{\"a\":1}}", 255, 255},
      {"{\"\\n\":1}", 16, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.input, kStrict), c.strict) << "strict: " << c.input;
    EXPECT_EQ(outcome(c.input, kLoose), c.loose) << "loose: " << c.input;
  }
}

TEST(FeedJson, DepthItemAndMemberLimits) {
  EXPECT_EQ(outcome(nested_arrays(8), kStrict), 255);
  EXPECT_EQ(outcome(nested_arrays(9), kStrict), 13);
  // The object counts as a level too: 1 + 7 arrays makes the permitted 8, and 1 + 8 is refused.
  EXPECT_EQ(outcome("{\"a\":" + nested_arrays(7) + "}", kStrict), 255);
  EXPECT_EQ(outcome("{\"a\":" + nested_arrays(8) + "}", kStrict), 13);

  EXPECT_EQ(outcome(object_with_members(16), kStrict), 255);
  EXPECT_EQ(outcome(object_with_members(17), kStrict), 17);
  // The 17th key is read before the member count is tested, so its own failure comes first.
  EXPECT_EQ(outcome(object_with_members(17, "\\q"), kStrict), 12);
  // A duplicate as 17th member: the count is tested before the duplicate.
  EXPECT_EQ(outcome(object_with_members(17, "k0"), kStrict), 17);
  // The member limit holds for an inner object as well; the outer one has a single member.
  EXPECT_EQ(outcome("{\"n\":" + object_with_members(17) + "}", kStrict), 17);

  // A cap of three items lets a short text reach the limit.
  const JsonLimits three_items{8, 3, 16, true};
  EXPECT_EQ(outcome("[1,2,3]", three_items), 255);
  EXPECT_EQ(outcome("[1,2,3,4]", three_items), 17);
  EXPECT_EQ(outcome("[1,2,3,]", three_items), 17);  // the limit is tested before the next item is read
}

TEST(FeedJson, ValuesAreUnescapedAndKeptInOrder) {
  auto v = parse_feed_json(
      std::string_view("{\"b\":\"\\u0041\\ud83d\\ude00\\/\",\"a\":[9007199254740991,true,null],"
                       "\"c\":false}"),
      kStrict);
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->is_object());
  ASSERT_EQ(v->members().size(), 3u);
  EXPECT_EQ(v->members()[0].key, "b");
  EXPECT_EQ(v->members()[0].value.string(), "A\xf0\x9f\x98\x80/");
  const auto& items = v->members()[1].value.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].is_integer());
  // The largest integer that strict mode accepts has to come back exactly, without rounding.
  EXPECT_EQ(items[0].integer(), 9007199254740991u);
  EXPECT_TRUE(items[1].is_boolean() && items[1].boolean());
  EXPECT_TRUE(items[2].is_null());
  EXPECT_TRUE(v->members()[2].value.is_boolean() && !v->members()[2].value.boolean());

  auto n = parse_feed_json(std::string_view("[1.0, -3, 9007199254740992]"), kLoose);
  ASSERT_TRUE(n);
  for (const auto& item : n->items()) EXPECT_TRUE(item.is_number());
}

// A lookup marks the member as used, and check_unknown_members takes the reader over and answers
// 18 if a member was never asked for. Code that reads a document must therefore look up each
// member it permits, optional ones included, before that final call.
TEST(FeedJson, ObjectReaderTracksUsedMembers) {
  auto v = parse_feed_json(std::string_view("{\"a\":1,\"b\":null}"), kStrict);
  ASSERT_TRUE(v);
  {
    auto r = object_reader(*v);
    ASSERT_TRUE(r);
    auto a = required_member(*r, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)->integer(), 1u);
    EXPECT_TRUE(required_member(*r, "a"));  // found twice
    // Keys are case-sensitive, so "A" is a missing required member (19). A missing optional member
    // is no error and yields a null pointer.
    EXPECT_EQ(required_member(*r, "A").error(), 19);
    EXPECT_EQ(optional_member(*r, "c"), nullptr);
    EXPECT_EQ(check_unknown_members(std::move(*r)), 18);  // "b" is null but never looked up
  }
  {
    auto r = object_reader(*v);
    ASSERT_TRUE(r);
    EXPECT_TRUE(required_member(*r, "a"));
    // A member whose value is null is still present, so the lookup returns a pointer to it and
    // marks it as used.
    EXPECT_NE(optional_member(*r, "b"), nullptr);
    EXPECT_EQ(check_unknown_members(std::move(*r)), 255);
  }
  auto arr = parse_feed_json(std::string_view("[]"), kStrict);
  ASSERT_TRUE(arr);
  EXPECT_EQ(object_reader(*arr).error(), 20);
}

TEST(FeedJson, WideArraysWithinLimitsParse) {
  std::string s = "[";
  // The first item gets no comma, so the array holds exactly 65536 items, the limit of kStrict.
  for (int i = 0; i < 65536; ++i) s += i ? ",0" : "0";
  s += "]";
  EXPECT_EQ(outcome(s, kStrict), 255);
  // Swaps the closing bracket for one more item, which makes 65537.
  EXPECT_EQ(outcome(s.substr(0, s.size() - 1) + ",0]", kStrict), 17);
}

}  // namespace
}  // namespace qlm::feed

namespace qlm::feed {
namespace {

// Long strings and whitespace runs take the reader's word-at-a-time paths; a special byte at
// every offset must still be seen.
TEST(FeedJson, SpecialBytesAtEveryOffsetOfLongRuns) {
  // The bare quote among the rows ends the string early; the letters after it are then trailing
  // text, hence 12.
  struct Special {
    std::string bytes;
    FeedCode expected;
    std::string value;  // the unescaped insert, when accepted
  };
  const Special specials[] = {
      {"\\n", 16, ""},       {"\t", 16, ""},      {"\x7f", 16, ""},    {"\xc2\x85", 16, ""},
      {"\xff", 12, ""},      {"\\\"", 255, "\""}, {"\\\\", 255, "\\"}, {"\xc3\xa9", 255, "\xc3\xa9"},
      {"\\u0041", 255, "A"}, {"\"", 12, ""},
  };
  for (const auto& sp : specials) {
    // The filler is 24 letters in all, split around the special bytes, so each offset within an
    // 8-byte word is tried three times.
    for (std::size_t offset = 0; offset < 24; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(24 - offset, 'b');
      const std::string doc = "\"" + before + sp.bytes + after + "\"";
      auto v = parse_feed_json(doc, kStrict);
      const FeedCode got = v ? code::kOk : v.error();
      ASSERT_EQ(got, sp.expected) << "offset " << offset << " in " << doc;
      if (v) {
        // Comparing the whole string also shows that the plain text on both sides of an escape is
        // copied without loss or repetition.
        EXPECT_EQ(v->string(), before + sp.value + after);
      }
    }
  }
  for (std::size_t offset = 0; offset < 24; ++offset) {
    std::string ws(24, ' ');
    ws[offset] = '\t';
    EXPECT_EQ(outcome(ws + "[" + ws + "1" + ws + "]" + ws, kStrict), 255) << offset;
    // Overwrites the tab at the same offset, so the run now holds one byte that is not JSON
    // whitespace. It must be noticed both before the value and after it.
    ws[offset] = '\f';
    EXPECT_EQ(outcome(ws + "[1]", kStrict), 12) << offset;
    EXPECT_EQ(outcome("[1]" + ws, kStrict), 12) << offset;
  }
}

}  // namespace
}  // namespace qlm::feed
