#include <gtest/gtest.h>

#include "launch/graphics/display_modes.hpp"
#include "launch/graphics/gpu_choice.hpp"
#include "platform/linux/drm_display_facts.hpp"
#include "support/temp_folder.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

TEST(DisplayModes, FiltersSortsAndRemovesRepeats) {
  EXPECT_EQ(filter_display_modes({{1024, 768}, {1024, 768}, {640, 480}, {800, 600}, {7680, 4320}, {7681, 4320}}),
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
  EXPECT_EQ(choose_gpu_name("Intel UHD 770", V{"Intel UHD 770", "NVIDIA GeForce RTX 3060"}), "NVIDIA GeForce RTX 3060");
  EXPECT_EQ(choose_gpu_name("NVIDIA GeForce GTX 1660", V{"nvidia geforce rtx 4070"}), "nvidia geforce rtx 4070");
  EXPECT_EQ(choose_gpu_name("AMD Radeon", V{"NVIDIA Quadro P1000", "NVIDIA GeForce GTX 1080"}), "NVIDIA Quadro P1000");
  EXPECT_EQ(choose_gpu_name("AMD Radeon", V{"Intel Arc"}), "AMD Radeon");
  EXPECT_EQ(choose_gpu_name(std::nullopt, V{"Intel Arc", "AMD"}), "Intel Arc");
  EXPECT_EQ(choose_gpu_name(std::nullopt, V{}), std::nullopt);
  EXPECT_TRUE(is_nvidia_rtx("NVIDIA GeForce Rtx 2060"));
  EXPECT_FALSE(is_nvidia_rtx("Radeon RTX-like 9000"));
}

class DrmFacts : public ::testing::Test {
 protected:
  fs::path sys() { return dir.path() / "sys"; }
  void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    test::write_file(p, text);
  }
  void gpu(const std::string& addr, const std::string& vendor, const std::string& device, bool boot) {
    const auto d = sys() / "bus" / "pci" / "devices" / addr;
    put(d / "class", "0x030000\n");
    put(d / "vendor", vendor + "\n");
    put(d / "device", device + "\n");
    put(d / "boot_vga", boot ? "1\n" : "0\n");
  }
  platform::linux_display::FactRoots roots() {
    return {sys(), dir.path() / "proc", {dir.path() / "pci.ids"}};
  }
  test::TempFolder dir;
};

TEST_F(DrmFacts, ReadsConnectedModesAndNamesAdapters) {
  put(sys() / "class" / "drm" / "card0-HDMI-A-1" / "status", "connected\n");
  put(sys() / "class" / "drm" / "card0-HDMI-A-1" / "modes", "2560x1440\n1920x1080\n1920x1080\n1920x1080i\n");
  put(sys() / "class" / "drm" / "card0-DP-1" / "status", "disconnected\n");
  put(sys() / "class" / "drm" / "card0-DP-1" / "modes", "3840x2160\n");
  put(sys() / "class" / "drm" / "card0" / "status", "connected\n");
  gpu("0000:00:02.0", "0x8086", "0x4680", false);
  gpu("0000:01:00.0", "0x10de", "0x2504", true);
  gpu("0000:02:00.0", "0x1002", "0x73bf", false);
  put(sys() / "bus" / "pci" / "devices" / "0000:00:1f.0" / "class", "0x060100\n");  // not a display device
  put(dir.path() / "proc" / "driver" / "nvidia" / "gpus" / "0000:01:00.0" / "information",
      "Model: \t NVIDIA GeForce RTX 3060\nIRQ: 16\n");
  put(dir.path() / "pci.ids", "# comment\n8086  Intel Corporation\n\t4680  AlderLake-S GT1\n\t\t1234 5678  sub\n"
                              "10de  NVIDIA Corporation\n");
  const auto facts = platform::linux_display::read_drm_display_facts(roots());
  ASSERT_EQ(facts.modes.size(), 4u);
  EXPECT_EQ(facts.modes[0].width, 2560u);
  ASSERT_TRUE(facts.current);
  EXPECT_EQ(facts.current->height, 1440u);
  ASSERT_EQ(facts.adapters.size(), 3u);
  EXPECT_EQ(facts.adapters[0], u"Intel Corporation AlderLake-S GT1");
  EXPECT_EQ(facts.adapters[1], u"NVIDIA GeForce RTX 3060");
  EXPECT_EQ(facts.adapters[2], u"AMD graphics adapter (1002:73bf)");
  ASSERT_EQ(facts.devices.size(), 3u);
  EXPECT_FALSE(facts.devices[0].primary);
  EXPECT_TRUE(facts.devices[1].primary);
}

TEST_F(DrmFacts, NothingReportedGivesTheFallbacks) {
  test::EnvGuard env;
  const auto file = dir.path() / "facts.json";
  test::write_file(file, R"({"modes":[[640,480]],"current":[0,0],"devices":[{"name":"  ","primary":true},)"
                         R"({"name":"Intel Arc"}],"adapters":["Intel Arc","NVIDIA RTX A2000"]})");
  env.set("QLM_DISPLAY_FACTS", file.string());
  EXPECT_TRUE(list_display_modes().empty());
  EXPECT_EQ(desktop_resolution(), (Resolution{1920, 1080}));
  const auto adapters = display_adapter_names();
  EXPECT_EQ(adapters.primary, "Intel Arc");
  EXPECT_EQ(adapters.listed, (std::vector<std::string>{"Intel Arc", "NVIDIA RTX A2000"}));
  test::write_file(file, R"({"modes":[[1920,1080],[2560,1440]],"current":[0,1080]})");
  EXPECT_EQ(desktop_resolution(), (Resolution{2560, 1440}));
  EXPECT_EQ(display_adapter_names().primary, std::nullopt);
  const auto empty = platform::linux_display::read_drm_display_facts(roots());
  EXPECT_TRUE(empty.modes.empty() && empty.adapters.empty() && !empty.current);
}

}  // namespace
}  // namespace qlm::launch
