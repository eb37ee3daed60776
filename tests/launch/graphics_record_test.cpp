#include "launch/game_settings/graphics_record.hpp"

#include <gtest/gtest.h>

namespace qlm::launch {
namespace {

using nlohmann::json;

std::string error_of(const std::string& text) {
  auto g = deserialize_graphics(json::parse(text));
  return g ? "" : g.error();
}

TEST(GraphicsRecord, ReadsTheObjectAndArrayForms) {
  EXPECT_EQ(*deserialize_graphics(json::parse("{}")), Graphics{});
  EXPECT_EQ(*deserialize_graphics(json::parse(R"({"displayMode":null})")), Graphics{});
  EXPECT_EQ(*deserialize_graphics(json::parse(json(std::vector<json>(28)).dump())), Graphics{});

  auto g = deserialize_graphics(json::parse(
      R"({"displayMode":"windowed","resolution":[1920,1080],"brightness":255,"upscaler":{"dlss":null},)"
      R"("frameRateLimit":19,"lowLatency":"boost","shading":"cinematic","profile":"default"})"));
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->display_mode, DisplayMode::windowed);
  EXPECT_EQ(g->resolution, (Resolution{1920, 1080}));
  EXPECT_EQ(g->brightness, 255);  // the reader takes what the width holds; the save checks the range
  EXPECT_EQ(g->frame_rate_limit, 19u);
  EXPECT_EQ(g->upscaler, Upscaler::dlss);
  EXPECT_EQ(g->low_latency, LowLatency::boost);
  EXPECT_EQ(g->shading, Level::cinematic);
  EXPECT_EQ(g->profile, Profile::standard);
  EXPECT_EQ(deserialize_graphics(json::parse(R"({"resolution":{"width":1920,"height":1080}})"))->resolution,
            (Resolution{1920, 1080}));
}

TEST(GraphicsRecord, RefusesWhatTheRecordCannotHold) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"displayMode":"Borderless"})",
       "unknown variant `Borderless`, expected one of `fullscreen`, `borderless`, `windowed`"},
      {R"({"lowLatency":"on"})", "unknown variant `on`"},
      {R"({"brightness":50.0})", "invalid type: floating point `50.0`, expected u8"},
      {R"({"brightness":256})", "invalid value: integer `256`, expected u8"},
      {R"({"brightness":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"vsync":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"resolution":{"width":1920}})", "missing field `height`"},
      {R"({"resolution":{"width":1920,"height":1080,"depth":32}})", "unknown field `depth`"},
      {R"({"resolution":[1920]})", "invalid length 1"},
      {R"({"upscaler":{"dlss":1}})", "invalid type"},
      {R"({"vsync":true,"hdr":true})", "unknown field `hdr`, expected one of `displayMode`"},
      {R"("borderless")", "invalid type: string \"borderless\", expected struct Graphics"},
      {"null", "invalid type: null, expected struct Graphics"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(error_of(c.text).starts_with(c.error)) << c.text << " -> " << error_of(c.text);
  EXPECT_TRUE(error_of(json(std::vector<json>(27)).dump())
                  .starts_with("invalid length 27, expected struct Graphics with 28 elements"));
  EXPECT_FALSE(error_of(json(std::vector<json>(29)).dump()).empty());
  EXPECT_NE(error_of(R"({"vsync":true,"hdr":true})").find("`meterPosition`"), std::string::npos);
}

TEST(GraphicsRecord, WritesAllKeysInOrder) {
  Graphics only_vsync;
  only_vsync.vsync = true;
  const auto j = *app::to_json_value(only_vsync);
  ASSERT_EQ(j.size(), 28u);
  int nulls = 0;
  for (const auto& [k, v] : j.items()) nulls += v.is_null();
  EXPECT_EQ(nulls, 27);
  EXPECT_EQ(j.begin().key(), "displayMode");
  EXPECT_EQ((--j.end()).key(), "meterPosition");

  Graphics g;
  g.display_mode = DisplayMode::borderless;
  g.resolution = Resolution{1920, 1080};
  g.vsync = false;
  g.frame_rate_limit = 0;
  EXPECT_TRUE(app::to_json_value(g)->dump().starts_with(
      R"({"displayMode":"borderless","resolution":{"width":1920,"height":1080},"vsync":false,"frameRateLimit":0,)"));
  EXPECT_EQ(*deserialize_graphics(json::parse(app::to_json_value(g)->dump())), g);
}

}  // namespace
}  // namespace qlm::launch
