#include "launch/graphics/capability.hpp"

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
  EXPECT_EQ(runtime_capabilities(app), (CapabilityList{Capability::dx12, Capability::fsr2, Capability::reflex}));
  EXPECT_EQ(runtime_capabilities(app).size(), 3u);
  EXPECT_TRUE(runtime_capabilities(app).empty());
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace qlm::launch
