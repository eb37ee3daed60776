#include "platform/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qlm::platform {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']', std::string inner = "") {
  return std::string(depth, open) + inner + std::string(depth, close);
}

std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

TEST(JsonRead, DepthAndDuplicateRules) {
  struct Case {
    const char* name;
    std::string text;
    JsonReadRules rules;
    std::optional<JsonReadFault> fault;  // none: read
  } cases[] = {
      {"128 arrays", nested(128), {}, std::nullopt},
      {"129 arrays", nested(129), {}, JsonReadFault::too_deep},
      {"128 objects", nested_objects(128), {}, std::nullopt},
      {"129 objects", nested_objects(129), {}, JsonReadFault::too_deep},
      {"5,000 arrays (a 10 KB body)", nested(5000), {}, JsonReadFault::too_deep},
      {"a narrower bound", nested(9), {.max_depth = 8}, JsonReadFault::too_deep},
      {"scalars do not count", R"([[["x", 1, null, true]]])", {.max_depth = 3}, std::nullopt},
      {"a duplicate kept when allowed", R"({"a":1,"a":2})", {.refuse_duplicate_keys = false}, std::nullopt},
      {"a duplicate refused by default", R"({"a":1,"a":2})", {}, JsonReadFault::duplicate_key},
      {"a nested duplicate refused", R"({"a":{"b":[{"c":1,"c":1}]}})", {}, JsonReadFault::duplicate_key},
      {"the same key in sibling objects", R"({"a":{"k":1},"b":{"k":2},"k":3})", {}, std::nullopt},
      {"text after the value", R"({"a":1} x)", {}, JsonReadFault::syntax},
      {"a NUL byte", std::string("{\"a\":1}\0", 8), {}, JsonReadFault::syntax},
      {"not JSON", "{", {}, JsonReadFault::syntax},
      {"white space around", " \t\r\n{\"a\":1}\n ", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto plain = read_json(c.text, c.rules);
    const auto ordered = read_ordered_json(c.text, c.rules);
    if (!c.fault) {
      EXPECT_TRUE(plain) << c.name << ": " << plain.error().message;
      EXPECT_TRUE(ordered) << c.name;
    } else {
      ASSERT_FALSE(plain) << c.name;
      ASSERT_FALSE(ordered) << c.name;
      EXPECT_EQ(plain.error().fault, *c.fault) << c.name << ": " << plain.error().message;
      EXPECT_EQ(ordered.error().fault, *c.fault) << c.name;
    }
  }
}

TEST(JsonRead, BuildsTheSameDocumentAsTheGeneralReader) {
  const std::string text =
      R"({"z":[1,-2,3.5,"t",null,true,{"k":[]}],"a":{"b":{}},"n":18446744073709551615,"e":"\u00e9\n","z2":[]})";
  EXPECT_EQ(*read_json(text), nlohmann::json::parse(text));
  const auto ordered = *read_ordered_json(text);
  EXPECT_EQ(ordered, nlohmann::ordered_json::parse(text));
  EXPECT_EQ(ordered.dump(), nlohmann::ordered_json::parse(text).dump());  // members keep their order
  // A duplicate that is not refused keeps its last value, as the general reader does.
  EXPECT_EQ((*read_ordered_json(R"({"a":1,"b":2,"a":3})", {.refuse_duplicate_keys = false})).dump(),
            R"({"a":3,"b":2})");
}

TEST(JsonRead, MemberHelpers) {
  const auto j = *read_json(R"({"s":"text","n":1,"z":null})");
  EXPECT_EQ(json_member(j, "s"), "text");
  EXPECT_TRUE(json_member(j, "missing").is_null());
  EXPECT_TRUE(json_member(json_member(j, "s"), "inner").is_null());  // not an object
  EXPECT_TRUE(json_has(j, "z"));
  EXPECT_FALSE(json_has(j, "missing"));
  EXPECT_FALSE(json_has(nlohmann::json::array(), "s"));
  ASSERT_NE(json_text(json_member(j, "s")), nullptr);
  EXPECT_EQ(*json_text(json_member(j, "s")), "text");
  EXPECT_EQ(json_text(json_member(j, "n")), nullptr);
}

}  // namespace
}  // namespace qlm::platform
