// The Linux form of the display facts: modes and adapters read from DRM's sysfs folders.
#include <gtest/gtest.h>

#include "launch/graphics/display_modes.hpp"
#include "launch/graphics/gpu_choice.hpp"
#include "platform/linux/drm_display_facts.hpp"
#include "support/temp_folder.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// Builds a small imitation of the sysfs and proc trees in a temporary folder and points the reader
// at it through roots(), so results do not depend on the machine's own screens and adapters. A
// test that puts no files there reads a system that reports nothing.
class DrmFacts : public ::testing::Test {
 protected:
  fs::path sys() { return dir.path() / "sys"; }
  void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    test::write_file(p, text);
  }
  // Writes one PCI display device. Class 0x030000 marks a VGA controller, and boot_vga decides
  // which adapter is reported as primary.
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
  // All four lines count, the repeated and the interlaced one included, which gives the 4 modes
  // expected below; the disconnected output's 3840x2160 would make a fifth.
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
  put(dir.path() / "pci.ids",
      "# comment\n8086  Intel Corporation\n\t4680  AlderLake-S GT1\n\t\t1234 5678  sub\n"
      "10de  NVIDIA Corporation\n");
  const auto facts = platform::linux_display::read_drm_display_facts(roots());
  ASSERT_EQ(facts.modes.size(), 4u);
  EXPECT_EQ(facts.modes[0].width, 2560u);
  // The current mode is the connected output's first line, 2560x1440.
  ASSERT_TRUE(facts.current);
  EXPECT_EQ(facts.current->height, 1440u);
  ASSERT_EQ(facts.adapters.size(), 3u);
  // Three sources of a name, in the order of the PCI addresses. The first adapter's vendor and
  // device are both in pci.ids. The second's device is not, so its name comes from the Model line
  // of the driver's proc entry, trimmed. The third is in neither, so a generic name is made from
  // its ids. The doubly indented subsystem line in pci.ids must not be taken for a device.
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
  // Each fact here is present but unusable or doubled: a mode too small to be listed, a current
  // size of zero, a primary device with a blank name, and an adapter named in both lists.
  test::write_file(file, R"({"modes":[[640,480]],"current":[0,0],"devices":[{"name":"  ","primary":true},)"
                         R"({"name":"Intel Arc"}],"adapters":["Intel Arc","NVIDIA RTX A2000"]})");
  env.set("QLM_DISPLAY_FACTS", file.string());
  EXPECT_TRUE(list_display_modes().empty());
  // The fixed 1920x1080 is used because the zero size is refused and 640x480 does not stand in for
  // it.
  EXPECT_EQ(desktop_resolution(), (Resolution{1920, 1080}));
  const auto adapters = display_adapter_names();
  // The blank primary is passed over for the next named device, and the name found in both lists
  // appears once.
  EXPECT_EQ(adapters.primary, "Intel Arc");
  EXPECT_EQ(adapters.listed, (std::vector<std::string>{"Intel Arc", "NVIDIA RTX A2000"}));
  // The facts are read anew on each call, so rewriting the file is enough. One zero side spoils
  // the current size: 0x1080 is dropped and the larger listed mode, 2560x1440, is taken instead.
  test::write_file(file, R"({"modes":[[1920,1080],[2560,1440]],"current":[0,1080]})");
  EXPECT_EQ(desktop_resolution(), (Resolution{2560, 1440}));
  EXPECT_EQ(display_adapter_names().primary, std::nullopt);
  // Folders that do not exist give empty facts, not a failure.
  const auto empty = platform::linux_display::read_drm_display_facts(roots());
  EXPECT_TRUE(empty.modes.empty() && empty.adapters.empty() && !empty.current);
}

}  // namespace
}  // namespace qlm::launch
