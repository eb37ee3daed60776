// The signed capability list of the selected server's runtime, read from its channel's manifest
// on the update host and kept only for the library the manifest describes.
#include "updates/runtime_capability_list.hpp"

#include <gtest/gtest.h>

#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::updates {
namespace {

using Names = std::optional<std::vector<std::string>>;

TEST(RuntimeCapabilityList, TheSignedListOfTheInstalledLibrary) {
  struct Case {
    const char* name;
    const char* signed_for;  // the channel the list is signed for; none: no list in the manifest
    const char* installed;   // the library in the game folder; none: no library there
    Names expected;
  } cases[] = {
      {"signed for the channel, the described library installed", "beta", "runtime library",
       std::vector<std::string>{"dx12", "dlss"}},
      {"another library installed", "beta", "an older library", std::vector<std::string>{}},
      {"no library installed", "beta", nullptr, std::vector<std::string>{}},
      {"signed for another channel", "stable", "runtime library", std::vector<std::string>{}},
      {"a manifest without a list", nullptr, "runtime library", std::vector<std::string>{}},
  };
  for (const auto& c : cases) {
    test::RuntimeFixture fx;
    test::SignedRuntime runtime(fx.host(), "runtime library");
    if (c.signed_for) runtime.capabilities({"dx12", "dlss"}, c.signed_for);
    runtime.publish("beta");
    if (c.installed) test::write_file(fx.binaries() / "Ashveil.dll", c.installed);
    EXPECT_EQ(signed_runtime_capability_names(fx.parts(), "beta", fx.server()), c.expected) << c.name;
  }
}

// Without a manifest to go by there is no signed word at all: nothing published, nothing
// reachable, or a local server, which keeps its own runtime.
TEST(RuntimeCapabilityList, NoManifestNoWord) {
  test::RuntimeFixture fx;
  test::write_file(fx.binaries() / "Ashveil.dll", "runtime library");
  EXPECT_EQ(signed_runtime_capability_names(fx.parts(), "beta", fx.server()), std::nullopt);
  test::SignedRuntime(fx.host(), "runtime library").capabilities({"dx12"}, "beta").publish("beta");
  EXPECT_EQ(signed_runtime_capability_names(fx.parts(), "beta", fx.server(servers::ServerKind::local)),
            std::nullopt);
  auto unreachable = fx.parts();
  unreachable.manifest_url = [](std::string_view) -> std::expected<std::string, app::CodedError> {
    return std::unexpected(app::CodedError("CORE_GRAVEWIND_MODULE_PENDING"));
  };
  EXPECT_EQ(signed_runtime_capability_names(unreachable, "beta", fx.server()), std::nullopt);
  EXPECT_EQ(signed_runtime_capability_names(fx.parts(), "beta", fx.server()),
            (Names{std::vector<std::string>{"dx12"}}));
}

// A manifest that is published but cannot be had or read is a failure, not silence: the list is
// empty rather than left to another source.
TEST(RuntimeCapabilityList, AFailedManifestFetchGivesTheEmptyList) {
  test::RuntimeFixture fx;
  test::write_file(fx.binaries() / "Ashveil.dll", "runtime library");
  test::SignedRuntime(fx.host(), "runtime library").capabilities({"dx12"}, "beta").publish("beta");
  const Names empty = std::vector<std::string>{};
  auto unreachable = fx.parts();
  unreachable.manifest_url = [](std::string_view) -> std::expected<std::string, app::CodedError> {
    return std::string("https://127.0.0.1:9/runtime/beta/manifest.json");
  };
  EXPECT_EQ(signed_runtime_capability_names(unreachable, "beta", fx.server()), empty);
  auto no_token = fx.parts();
  no_token.token_request = [](std::string_view) -> std::expected<platform::SecretText, app::CodedError> {
    return std::unexpected(app::CodedError("CORE_AUTH_CANT_REACH_SERVICE"));
  };
  EXPECT_EQ(signed_runtime_capability_names(no_token, "beta", fx.server()), empty);
}

}  // namespace
}  // namespace qlm::updates
