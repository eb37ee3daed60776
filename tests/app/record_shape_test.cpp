#include "app/record_shape.hpp"

#include <gtest/gtest.h>

#include "sample_records.hpp"
#include "support/reply_fit.hpp"

namespace qlm::app {
namespace {

using fw::Json;
using test::Journal;
using test::Receipt;
using test::ServerEntry;
using test::ServiceError;
using test::WireOrder;

Json field_of(std::string_view key, Json shape, bool optional = false) {
  return Json{{"key", key}, {"shape", std::move(shape)}, {"optional", optional}};
}
Json record_of(std::string_view name, std::vector<Json> fields) {
  Json out{{"type", "record"}, {"fields", Json::array()}};
  for (auto& f : fields) out["fields"].push_back(std::move(f));
  out["name"] = name;
  return out;
}
const Json kText{{"type", "text"}};
const Json kNumber{{"type", "number"}};

// A record's shape follows its field list: keys in its case (camel reaching the records inside),
// optionals as the presence writes them, lists, enums as their spellings, free values unknown.
TEST(RecordShape, FollowsTheFieldList) {
  const Json package = record_of("WirePackage", {field_of("packageId", kText), field_of("credits", kNumber),
                                                 field_of("amount", kNumber)});
  EXPECT_EQ(
      shape_of<Receipt>(),
      record_of("Receipt",
                {field_of("receiptId", kText),
                 field_of("order", record_of("WireOrder",
                                             {field_of("orderId", kText),
                                              field_of("packages", Json{{"type", "list"}, {"of", package}}),
                                              field_of("paidAt", kText, true),
                                              field_of("extraData", Json{{"type", "unknown"}}, true)}))}));
  // The same record under its declared keys, and under camelCase.
  EXPECT_EQ(shape_of<WireOrder>()["fields"][0]["key"], "order_id");
  EXPECT_EQ(shape_of<CamelCase<WireOrder>>()["fields"][0]["key"], "orderId");

  const Json journal = shape_of<Journal>();
  EXPECT_EQ(journal["fields"][2]["shape"]["of"]["fields"][2],
            field_of("priorSha256", Json{{"type", "nullable"}, {"of", kText}}))
      << "an or-null optional is always there, null or a value";
  EXPECT_EQ(journal["fields"][3]["shape"]["of"]["fields"][2], field_of("stamp", kNumber, true))
      << "an omitted optional is left out or a value";
  EXPECT_EQ(shape_of<ServiceError>()["fields"][1], field_of("status", kNumber, true))
      << "left out when default";
  EXPECT_EQ(shape_of<ServerEntry>()["fields"][1],
            field_of("kind", Json{{"type", "texts"}, {"values", {"official", "ashveil_realm", "local"}}}));
  EXPECT_EQ(shape_of<std::optional<std::vector<bool>>>(),
            (Json{{"type", "nullable"}, {"of", {{"type", "list"}, {"of", {{"type", "boolean"}}}}}}));
}

// What the codec writes fits the shape it declares, with every optional there and with none.
TEST(RecordShape, WhatTheCodecWritesFitsIt) {
  const auto fits = [](const auto& value) {
    using T = std::remove_cvref_t<decltype(value)>;
    auto written = to_json_value(value);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(test::reply_mismatch(shape_of<T>(), Json(*written)), std::nullopt) << written->dump();
  };
  fits(Receipt{"r1", WireOrder{"o1", {{"p1", 5, 1.5}}, "2026-01-01", Json{{"any", 1}}}});
  fits(Receipt{});
  fits(CamelCase<WireOrder>{WireOrder{"o2", {}, std::nullopt, std::nullopt}});
  fits(Journal{
      1, -5, {{"a.pak", "s1", std::nullopt}, {"b.pak", "s2", "p2"}}, {{"c", 3, std::nullopt}, {"d", 4, 9}}});
  fits(std::vector<ServiceError>{{"E", 0, std::nullopt}, {"F", 404, Json{{"x", 1}}}});
  fits(std::vector<ServerEntry>{{"r1", test::ServerKind::local, "Box", "http://127.0.0.1:1", std::nullopt}});
}

// The check itself refuses what a declaration does not allow.
TEST(RecordShape, ACheckedAnswerDepartsWhereItDiffers) {
  const Json shape = shape_of<std::vector<ServerEntry>>();
  struct Case {
    const char* answer;
    const char* where;
  } cases[] = {
      {R"([{"id":"a","kind":"lan","name":"n"}])", "reply[0].kind: expected one of"},
      {R"([{"id":"a","kind":"local"}])", "reply[0]: missing `name`"},
      {R"([{"id":"a","kind":"local","name":"n","extra":1}])", "reply[0]: `extra` is not declared"},
      {R"([{"id":"a","kind":"local","name":"n","backendUrl":null}])", "reply[0].backendUrl: expected a text"},
      {R"({"id":"a"})", "reply: expected a list"},
  };
  for (const auto& c : cases) {
    const auto bad = test::reply_mismatch(shape, Json::parse(c.answer));
    ASSERT_TRUE(bad.has_value()) << c.answer;
    EXPECT_EQ(bad->rfind(c.where, 0), 0u) << *bad;
  }
  EXPECT_EQ(test::reply_mismatch(shape, Json::parse(R"([{"id":"a","kind":"local","name":"n"}])")),
            std::nullopt);
}

}  // namespace
}  // namespace qlm::app
