#include <gtest/gtest.h>

#include "launch/graphics/display_modes.hpp"
#include "launch/graphics/gpu_choice.hpp"

namespace qlm::launch {
namespace {

TEST(DisplayModes, FiltersSortsAndRemovesRepeats) {
  EXPECT_EQ(
      filter_display_modes({{1024, 768}, {1024, 768}, {640, 480}, {800, 600}, {7680, 4320}, {7681, 4320}}),
      (std::vector<Resolution>{{7680, 4320}, {1024, 768}, {800, 600}}));
  EXPECT_EQ(filter_display_modes({{1920, 1080}, {2560, 1440}, {1920, 1200}, {1280, 1024}}),
            (std::vector<Resolution>{{2560, 1440}, {1920, 1200}, {1920, 1080}, {1280, 1024}}));
}

TEST(DisplayModes, CleansAdapterNames) {
  auto clean = [](std::u16string s) { return clean_adapter_name(s.data(), s.size()); };
  EXPECT_EQ(clean(u"   "), std::nullopt);
  EXPECT_EQ(clean(u""), std::nullopt);
  EXPECT_EQ(clean(u"NVIDIA\tGeForce"), "NVIDIAGeForce");
  EXPECT_EQ(clean(u"  Intel(R) UHD\u00a0"), "Intel(R) UHD");
  EXPECT_EQ(clean(std::u16string(u"AMD\0junk", 8)), "AMD");
  EXPECT_EQ(clean(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(clean(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(clean(std::u16string(200, u'a'))->size(), kAdapterNameChars);
  EXPECT_EQ(clean(std::u16string(1, char16_t(0x85)) + u"GPU"), "GPU");  // a C1 control character
}

TEST(GpuChoice, AnNvidiaRtxAdapterWins) {
  using V = std::vector<std::string>;
  EXPECT_EQ(choose_gpu_name("Intel UHD 770", V{"Intel UHD 770", "NVIDIA GeForce RTX 3060"}),
            "NVIDIA GeForce RTX 3060");
  EXPECT_EQ(choose_gpu_name("NVIDIA GeForce GTX 1660", V{"nvidia geforce rtx 4070"}),
            "nvidia geforce rtx 4070");
  EXPECT_EQ(choose_gpu_name("AMD Radeon", V{"NVIDIA Quadro P1000", "NVIDIA GeForce GTX 1080"}),
            "NVIDIA Quadro P1000");
  EXPECT_EQ(choose_gpu_name("AMD Radeon", V{"Intel Arc"}), "AMD Radeon");
  EXPECT_EQ(choose_gpu_name(std::nullopt, V{"Intel Arc", "AMD"}), "Intel Arc");
  EXPECT_EQ(choose_gpu_name(std::nullopt, V{}), std::nullopt);
  EXPECT_TRUE(is_nvidia_rtx("NVIDIA GeForce Rtx 2060"));
  EXPECT_FALSE(is_nvidia_rtx("Radeon RTX-like 9000"));
}

}  // namespace
}  // namespace qlm::launch
