#include "launch/game_settings/ini_text.hpp"

#include <gtest/gtest.h>

namespace qlm::launch {
namespace {

constexpr std::string_view kGfx = "[Graphics]";

TEST(IniText, SetsKeysKeepingEverythingElseByteForByte) {
  struct Case {
    std::string name, text;
    std::vector<IniEntry> entries;
    std::string expected;
  } cases[] = {
      {"empty text", "", {{"Rhi", "dx12", true}}, "[Graphics]\r\nRhi=dx12\r\n"},
      {"one line ended by LF, section missing",
       "x=1\n",
       {{"Rhi", "dx12", true}, {"Sharpness", "50", true}},
       "x=1\n\n[Graphics]\nRhi=dx12\nSharpness=50\n"},
      {"no line break at all", "x=1", {{"Rhi", "dx11", true}}, "x=1\r\n\r\n[Graphics]\r\nRhi=dx11\r\n"},
      {"last key line without terminator",
       "[Graphics]\r\nRhi=dx11",
       {{"Upscaler", "fsr2", true}},
       "[Graphics]\r\nRhi=dx11\r\nUpscaler=fsr2\r\n"},
      {"indented key with spaces around =",
       "[Graphics]\n   rhi = dx11  \n[Other]\nRhi=dx11\n",
       {{"Rhi", "dx12", true}},
       "[Graphics]\nRhi=dx12\n[Other]\nRhi=dx11\n"},
      {"added after the last non-blank line of the section",
       "[Graphics]\r\nA=1\r\n\r\n; note\r\n\r\n[Next]\r\nB=2\r\n",
       {{"C", "3", true}},
       "[Graphics]\r\nA=1\r\n\r\n; note\r\nC=3\r\n\r\n[Next]\r\nB=2\r\n"},
      {"repeated key lines all replaced, each keeps its own ending",
       "[graphics]\r\nRhi=dx11\nRhi=dx11\r\n",
       {{"Rhi", "dx12", true}},
       "[graphics]\r\nRhi=dx12\nRhi=dx12\r\n"},
      {"missing key without add_if_missing",
       "[Graphics]\nA=1\n",
       {{"DesiredScreenWidth", "1920", false}},
       "[Graphics]\nA=1\n"},
      {"section appears twice: added to the last appearance",
       "[Graphics]\nA=1\n[X]\nq=1\n[Graphics]\nB=2\n\n",
       {{"A", "9", true}, {"C", "3", true}},
       "[Graphics]\nA=9\n[X]\nq=1\n[Graphics]\nB=2\nC=3\n\n"},
      {"empty section: added right after the header",
       "[Graphics]\n[Next]\n",
       {{"A", "1", true}},
       "[Graphics]\nA=1\n[Next]\n"},
      {"text ending in a blank line gets no second one",
       "x=1\n\n",
       {{"A", "1", true}},
       "x=1\n\n[Graphics]\nA=1\n"},
      {"the first matching entry takes the line; the other counts as missing",
       "[Graphics]\nA=0\n",
       {{"a", "1", true}, {"A", "2", true}},
       "[Graphics]\na=1\nA=2\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini_set(c.text, kGfx, c.entries), c.expected) << c.name;
}

TEST(IniText, MixedLineEndsAndVeryLongLinesStayAsTheyWere) {
  // Any CR LF makes added lines CR LF; each replaced line keeps its own ending.
  EXPECT_EQ(ini_set("[Graphics]\nA=1\r\nB=2\n", kGfx, {{"B", "3", true}, {"C", "4", true}}),
            "[Graphics]\nA=1\r\nB=3\nC=4\r\n");
  // Bare CRs break no line: the whole text is one line without the section, which is added after it.
  EXPECT_EQ(ini_set("[Graphics]\rA=1\r", kGfx, {{"A", "2", true}}),
            "[Graphics]\rA=1\r\r\n\r\n[Graphics]\r\nA=2\r\n");
  const std::string long_value(900'000, 'x');
  const std::string text = "[Other]\r\nK=" + long_value + "\r\n[Graphics]\r\nA=" + long_value + "\r\n";
  const auto out = ini_set(text, kGfx, {{"A", "1", true}});
  EXPECT_EQ(out, "[Other]\r\nK=" + long_value + "\r\n[Graphics]\r\nA=1\r\n");
  EXPECT_EQ(ini_get(out, "[Other]", "K")->size(), long_value.size());
}

TEST(IniText, GetsTheFirstValueOfTheSection) {
  const std::string text =
      "Rhi=outside\r\n[GRAPHICS]\r\n  ; comment\r\n Rhi =  dx12 \r\nRhi=dx11\r\n[Other]\r\nx=y\r\n";
  EXPECT_EQ(ini_get(text, kGfx, "rhi"), "dx12");
  EXPECT_EQ(ini_get(text, kGfx, "x"), std::nullopt);
  EXPECT_EQ(ini_get(text, "[Other]", "X"), "y");
  EXPECT_EQ(ini_get(text, "[Missing]", "x"), std::nullopt);
  EXPECT_EQ(ini_get("[Graphics]\nKey=\n", kGfx, "Key"), "");
  EXPECT_EQ(ini_get("[Graphics]\nKey=a=b\n", kGfx, "Key"), "a=b");
}

TEST(IniText, RemovesEveryLineOfTheKeyInTheSection) {
  EXPECT_EQ(remove_ini_key("[Graphics]\r\nRhi=dx11\r\nA=1\r\n rhi=dx12\n[B]\r\nRhi=x\r\n", kGfx, "Rhi"),
            "[Graphics]\r\nA=1\r\n[B]\r\nRhi=x\r\n");
  EXPECT_EQ(remove_ini_key("[Graphics]\nRhi=dx11", kGfx, "Rhi"), "[Graphics]\n");
  EXPECT_EQ(remove_ini_key("a=1\n", kGfx, "a"), "a=1\n");
}

}  // namespace
}  // namespace qlm::launch
