#include "launch/game_settings/capability.hpp"

#include <gtest/gtest.h>

#include "framework/hosted_app.hpp"
#include "launch/graphics/graphics_hooks.hpp"

namespace qlm::launch {
namespace {

TEST(Capabilities, NamesAreMatchedExactlySortedAndOnce) {
  EXPECT_EQ(normalize_capability_names({"perfmeter", "dlss", "dx12", "dlss"}),
            (CapabilityList{Capability::dx12, Capability::dlss, Capability::perfmeter}));
  EXPECT_EQ(normalize_capability_names({"DX12", "dx12 ", "hdr", ""}), CapabilityList{});
  EXPECT_EQ(capability_names_json({Capability::dx12, Capability::dlss}).dump(), R"(["dx12","dlss"])");
  EXPECT_EQ(capability_index("sharpen"), Capability::sharpen);
}

TEST(Capabilities, TheUpdateControllerSlotIsAskedOnEveryCall) {
  test::HostedApp host({});
  auto& app = host.app();
  // An empty slot: no overlay is known, no capabilities.
  EXPECT_TRUE(runtime_capabilities(app).empty());
  int asked = 0;
  ASSERT_TRUE(graphics_hooks().applied_overlay_capabilities.fill([&](fw::App&) {
    ++asked;
    if (asked == 3) throw std::runtime_error("the controller faulted");
    return std::vector<std::string>{"fsr2", "reflex", "dx12", "Reflex"};
  }));
  EXPECT_EQ(runtime_capabilities(app),
            (CapabilityList{Capability::dx12, Capability::fsr2, Capability::reflex}));
  EXPECT_EQ(runtime_capabilities(app).size(), 3u);
  EXPECT_TRUE(runtime_capabilities(app).empty());
  EXPECT_EQ(asked, 3);

  // Once the runtime's manifest speaks, its signed list decides, an empty one included; while it
  // has no word (none), the overlay's names stand.
  std::optional<std::vector<std::string>> signed_names;
  ASSERT_TRUE(graphics_hooks().signed_runtime_capabilities.fill([&](fw::App&) { return signed_names; }));
  EXPECT_EQ(runtime_capabilities(app),
            (CapabilityList{Capability::dx12, Capability::fsr2, Capability::reflex}));
  signed_names = std::vector<std::string>{"dlss", "perfmeter"};
  EXPECT_EQ(runtime_capabilities(app), (CapabilityList{Capability::dlss, Capability::perfmeter}));
  signed_names = std::vector<std::string>{};
  EXPECT_TRUE(runtime_capabilities(app).empty());
}

}  // namespace
}  // namespace qlm::launch
