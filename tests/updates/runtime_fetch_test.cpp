#include <gtest/gtest.h>

#include "updates/runtime_fetch.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::updates {
namespace {

using fakes::FakeReply;

class RuntimeFetchTest : public ::testing::Test {
 protected:
  test::RuntimeFixture fx;
  RuntimeParts parts = fx.parts();
  std::string path(const std::string& channel) { return fakes::UpdateHost::runtime_manifest_path(channel); }
};

TEST_F(RuntimeFetchTest, StableGoesWithoutAToken) {
  test::SignedRuntime(fx.host(), "lib").publish("stable");
  auto fetched = runtime_manifest_with_session(parts, "stable");
  ASSERT_TRUE(fetched) << fetched.error().text();
  ASSERT_TRUE(*fetched);
  EXPECT_EQ((*fetched)->manifest.version, "1.0.0");
  EXPECT_FALSE((*fetched)->token);
  EXPECT_EQ(fx.tokens_asked, 0);
  const auto sent = fx.host().requests_to("GET", path("stable"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].header("Authorization"));
}

TEST_F(RuntimeFetchTest, NothingPublishedAndServerAnswers) {
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").value(), std::nullopt) << "404";
  fx.host().script("GET", path("beta"), FakeReply::json(204, ""));
  EXPECT_EQ(runtime_manifest_with_session(parts, "beta").value(), std::nullopt) << "204";

  fx.host().script("GET", path("stable"), FakeReply::json(401, "{}"));
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").error().text(), "CORE_UPDATES_UPDATE_UNAVAILABLE")
      << "401 without a token";
  fx.host().script("GET", path("stable"), FakeReply::json(503, "{}"));
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").error().text(), "CORE_UPDATES_UPDATE_UNAVAILABLE");
  fx.host().publish_runtime_manifest("stable", R"({"version":"1"})");
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").error().text(), "CORE_UPDATES_MANIFEST_READ");
  const auto lines = fx.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[runtime update] server returned 401 for " + fx.host().runtime_manifest_url("stable"));
  EXPECT_EQ(lines[1], "[runtime update] server returned 503 for " + fx.host().runtime_manifest_url("stable"));
  EXPECT_TRUE(lines[2].starts_with("[runtime update] manifest parse failed: missing field")) << lines[2];
}

TEST_F(RuntimeFetchTest, OversizedManifestIsStoppedAtTheLimit) {
  FakeReply reply;
  reply.stream = FakeReply::Stream{kManifestBodyLimit * 4, [](std::uint64_t, char* out, std::size_t size) {
                                     std::fill(out, out + size, ' ');
                                     return size;
                                   }};
  fx.host().script("GET", path("stable"), reply);
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").error().text(), "CORE_UPDATES_MANIFEST_READ");
}

TEST_F(RuntimeFetchTest, UnauthorisedRenewsOnceThenExpires) {
  test::SignedRuntime(fx.host(), "lib").publish("beta");
  fx.host().script("GET", path("beta"), FakeReply::json(401, "{}"));
  auto fetched = runtime_manifest_with_session(parts, "beta");
  ASSERT_TRUE(fetched && *fetched);
  EXPECT_EQ((*fetched)->token->reveal(), "runtime-session-token");
  EXPECT_EQ(fx.sessions_cleared, 1);
  EXPECT_EQ(fx.tokens_asked, 2);
  for (const auto& r : fx.host().requests_to("GET", path("beta")))
    EXPECT_EQ(r.header("Authorization"), "Bearer runtime-session-token");

  fx.host().script("GET", path("beta"), FakeReply::json(401, "{}"));
  fx.host().script("GET", path("beta"), FakeReply::json(401, "{}"));
  EXPECT_EQ(runtime_manifest_with_session(parts, "beta").error().text(), "CORE_AUTH_SESSION_EXPIRED");
  EXPECT_EQ(fx.sessions_cleared, 2);
}

TEST_F(RuntimeFetchTest, UnreachableHostAndAbortedTokenStep) {
  parts.manifest_url = [](std::string_view) -> std::expected<std::string, app::CodedError> {
    return std::string("https://127.0.0.1:1/launcher/v1/runtime/stable");
  };
  EXPECT_EQ(runtime_manifest_with_session(parts, "stable").error().text(), "CORE_UPDATES_CANT_REACH_UPDATE");
  EXPECT_TRUE(fx.lines().back().starts_with("[runtime update] fetch failed for https://127.0.0.1:1/"))
      << fx.lines().back();
  parts.token_request = [](std::string_view) -> std::expected<platform::SecretText, app::CodedError> {
    throw std::runtime_error("gone");
  };
  EXPECT_EQ(runtime_manifest_with_session(parts, "dev").error().text(), "CORE_AUTH_SESSION_TASK");
}

TEST_F(RuntimeFetchTest, TheLaunchersOwnStepsEndBeforeAnyRequest) {
  const auto own = default_runtime_parts(nullptr);
  EXPECT_EQ(runtime_manifest_with_session(own, "stable").error().text(), "CORE_GRAVEWIND_MODULE_PENDING");
  for (const char* channel : {"beta", "dev", "Stable", "nightly"})
    EXPECT_EQ(runtime_manifest_with_session(own, channel).error().text(), "GRAVEWIND_LAUNCH_UNAVAILABLE")
        << channel;
  EXPECT_TRUE(fx.host().requests().empty());
}

}  // namespace
}  // namespace qlm::updates
