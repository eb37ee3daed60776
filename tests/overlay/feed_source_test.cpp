// The feed and policy endpoints against a loopback TLS fake: URLs, headers, caps, time limits
// and the file requests the download engine makes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "app/log_writer.hpp"
#include "fakes/content_host.hpp"
#include "fakes/fake_service.hpp"
#include "fakes/test_certificates.hpp"
#include "overlay/feed_source.hpp"
#include "overlay/policy_source.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

game_modules::ModuleCredential credential(std::string token) {
  game_modules::ModuleCredential c;
  c.access_token = platform::SecretText(token);
  c.account_id = "acct";
  return c;
}

fakes::FakeReply octets(std::string body) {
  fakes::FakeReply reply;
  reply.body = std::move(body);
  reply.content_type = "application/octet-stream";
  return reply;
}

// Each test gets its own fake service and temp folder, so the recorded requests start empty.
class FeedEndpoints : public ::testing::Test {
 protected:
  // Done before the first test of the suite, because a client that is already built keeps the
  // authorities it was built with.
  static void SetUpTestSuite() {
    // The shared module client is built once per process, trusting the test authority.
    ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
  }
  void SetUp() override { env.set("LOCALAPPDATA", temp.path().string()); }

  std::string log_text() {
    auto folder = app::log_folder();
    return folder ? test::read_file(*folder / "launcher.log") : "";
  }

  test::TempFolder temp;
  test::EnvGuard env;
  fakes::FakeService feed;
};

TEST_F(FeedEndpoints, SourcesTakeOnlyHttpsBasesAndTrimThem) {
  // Plain http is refused even for the loopback address, so there is no exception for local hosts.
  EXPECT_EQ(feed_source("http://127.0.0.1:9/", feed::kChannelStable, std::nullopt), nullptr);
  EXPECT_EQ(feed_source("not a url", feed::kChannelStable, std::nullopt), nullptr);
  // The base is good here; it is the unknown channel code that yields no source.
  EXPECT_EQ(feed_source(feed.base_url(), 7, std::nullopt), nullptr);
  EXPECT_FALSE(policy_source("http://localhost/").has_value());
  auto source = feed_source(feed.base_url() + "///", feed::kChannelBeta, credential("tok"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->base_url(), feed.base_url());
  EXPECT_TRUE(source->holds_credential());
  // A credential handed to a stable source is dropped when the source is built, not merely left
  // out of its requests.
  EXPECT_FALSE(feed_source(feed.base_url(), feed::kChannelStable, credential("tok"))->holds_credential());
  EXPECT_EQ(policy_source(feed.base_url() + "/")->base_url, feed.base_url());
  // The bearer never goes to another origin.
  EXPECT_FALSE(source->feed_get_request("https://127.0.0.2:1/overlay", std::chrono::seconds(5)).has_value());
  // The same origin is accepted, and the five seconds given become the limit for the whole
  // request.
  auto own = source->feed_get_request(feed.base_url() + "/x", std::chrono::seconds(5));
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->total_timeout, std::chrono::milliseconds(5000));
}

TEST_F(FeedEndpoints, DocumentPathsHeadersAndCaps) {
  // The reply is exactly as long as the cap and must pass. The two larger replies below are one
  // byte over their caps and must fail, so the cap itself is an allowed size.
  feed.on("GET", "/overlay/beta/windows-x86_64",
          [](const fakes::RecordedRequest&) { return octets(std::string(kOverlayIndexCap, 'i')); });
  feed.on("GET", "/overlay/beta/windows-x86_64/7",
          [](const fakes::RecordedRequest&) { return octets(std::string(kOverlayIndexCap + 1, 'i')); });
  feed.on("GET", "/guard-manifests/beta/windows-x86_64/7",
          [](const fakes::RecordedRequest&) { return fakes::FakeReply::json(404, "{}"); });
  feed.on("GET", "/guard-manifests/beta/windows-x86_64/8",
          [](const fakes::RecordedRequest&) { return octets(std::string(kGuardManifestCap + 1, 'g')); });
  auto source = feed_source(feed.base_url() + "//", feed::kChannelBeta, credential("beta-token"));
  ASSERT_NE(source, nullptr);

  auto index = source->fetch_overlay_index();
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->size(), kOverlayIndexCap);
  // An oversized document has its own error kind, apart from the status kind, which carries the
  // server's code.
  EXPECT_EQ(source->fetch_overlay_index_at(7).error(),
            (FeedDocumentError{FeedDocumentError::Kind::too_large}));
  EXPECT_EQ(source->fetch_guard_manifest(7).error(),
            (FeedDocumentError{FeedDocumentError::Kind::status, 404}));
  EXPECT_EQ(source->fetch_guard_manifest(8).error(), (FeedDocumentError{FeedDocumentError::Kind::too_large}));
  auto asked = feed.requests_to("GET", "/overlay/beta/windows-x86_64");
  // The request for release 7 went to a longer path and is not counted here.
  ASSERT_EQ(asked.size(), 1u);
  // The base ended in two extra slashes; without trimming the target would begin with three.
  EXPECT_EQ(asked[0].target, "/overlay/beta/windows-x86_64");
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer beta-token");
  EXPECT_EQ(asked[0].header("Cache-Control"), "no-cache");

  // The stable feed is asked without the session.
  feed.on("GET", "/overlay/stable/windows-x86_64",
          [](const fakes::RecordedRequest&) { return fakes::FakeReply::json(200, "{}"); });
  // The credential is passed in on purpose, to show that the public request still goes out without
  // an Authorization header.
  auto stable = feed_source(feed.base_url(), feed::kChannelStable, credential("beta-token"));
  ASSERT_TRUE(stable->fetch_overlay_index().has_value());
  auto public_ask = feed.requests_to("GET", "/overlay/stable/windows-x86_64");
  ASSERT_EQ(public_ask.size(), 1u);
  EXPECT_FALSE(public_ask[0].header("Authorization").has_value());

  // Nothing listens: a network failure.
  auto gone = feed_source("https://127.0.0.1:1", feed::kChannelStable, std::nullopt);
  EXPECT_EQ(gone->fetch_overlay_index().error(), (FeedDocumentError{FeedDocumentError::Kind::network}));
}

TEST_F(FeedEndpoints, FileRequestsStreamByDigestAndRange) {
  // The path prefix names the dev channel and must agree with the channel of the source below, or
  // its requests would miss the files.
  fakes::ContentHost files("/overlay/dev/files/");
  // Much longer than the 8192 byte read buffer, so the body takes at least 37 reads and the loop
  // in read_all is really exercised.
  const std::string body(300'000, 'f');
  const std::string digest = files.add(body);
  auto source = feed_source(files.base_url(), feed::kChannelDev, credential("dev-token"));
  ASSERT_NE(source, nullptr);

  // Stops at the end of the body and also on a read error, so a broken transfer shows up as a text
  // that differs from the expected one.
  auto read_all = [](files::ByteReader& reader) {
    std::string out;
    std::vector<std::uint8_t> buffer(8192);
    for (;;) {
      auto n = reader.read(buffer, {});
      // A read of zero bytes marks the end of the body.
      if (!n || *n == 0) break;
      out.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    return out;
  };
  auto whole = source->fetch_file(digest, std::nullopt, {});
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(read_all(**whole), body);
  // Both ends of a range are included: 1000 to 1999 is 1000 bytes, which matches substr(1000,
  // 1000).
  auto part = source->fetch_file(digest, files::ByteRange{1000, 1999}, {});
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(read_all(**part), body.substr(1000, 1000));
  const auto asked = files.requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer dev-token");

  // A digest in capitals is refused like a 400 before anything is sent.
  std::string upper = digest;
  // The cast to unsigned char is needed because toupper is undefined for negative values, and
  // plain char may be signed.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto refused = source->fetch_file(upper, std::nullopt, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, files::FetchError::Kind::Status);
  EXPECT_EQ(refused.error().status, 400);
  // Still the two requests from before, so the refusal was made on this side without asking the
  // host.
  EXPECT_EQ(files.requests().size(), 2u);

  // The answer's classification reaches the engine.
  files.fault(digest, fakes::ContentHost::status(429, "7"));
  auto limited = source->fetch_file(digest, std::nullopt, {});
  ASSERT_FALSE(limited.has_value());
  // A 429 has a kind of its own, apart from other statuses, and its Retry-After text "7" arrives
  // as a number of seconds.
  EXPECT_EQ(limited.error().kind, files::FetchError::Kind::TooManyRequests);
  EXPECT_EQ(limited.error().retry_after_secs, 7u);
  files.fault(digest, fakes::ContentHost::wrong_content_range());
  // A partial answer whose Content-Range does not fit the request must be refused, or bytes would
  // be taken for the wrong place in the file.
  EXPECT_EQ(source->fetch_file(digest, files::ByteRange{10, 20}, {}).error().kind,
            files::FetchError::Kind::BadRange);
  files.fault(digest, fakes::ContentHost::status(403));
  auto forbidden = source->fetch_file(digest, std::nullopt, {});
  EXPECT_EQ(forbidden.error().kind, files::FetchError::Kind::Status);
  EXPECT_EQ(forbidden.error().status, 403);
  files.fault(digest, fakes::ContentHost::redirect());
  // The redirect is not followed; it comes back as an ordinary status error.
  EXPECT_EQ(source->fetch_file(digest, std::nullopt, {}).error().status, 302);
}

TEST_F(FeedEndpoints, PolicyChannel) {
  auto source = policy_source(feed.base_url());
  ASSERT_TRUE(source.has_value());
  struct Case {
    fakes::FakeReply reply;
    std::expected<feed::ChannelCode, PolicyFailure> expected;
    std::string logged;
  };
  // An empty logged text means that the request must add nothing to the log; any other text must
  // appear in what it added. Channel names are matched by case, so "Beta" is refused, and its body
  // is the 18 bytes the log line reports. The padded body is 14 + 16400 + 1 = 16415 bytes, 31 over
  // the cap, and is refused for its size although it is valid JSON. Of the failures only 401 is
  // unauthorized, the one that calls for a renewed session.
  const Case cases[] = {
      {fakes::FakeReply::json(200, R"({"channel":"beta","x":[1,2]})"), feed::kChannelBeta, ""},
      {fakes::FakeReply::json(200, R"({"channel":"dev"})"), feed::kChannelDev, ""},
      {fakes::FakeReply::json(200, R"({"channel":"Beta"})"), std::unexpected(PolicyFailure::other),
       "policy: 200 but not a policy (body 18 bytes, json=true, channel key=true, channel is text=true; the "
       "value "
       "is not one of stable, beta, dev when it is text)"},
      {fakes::FakeReply::json(200, R"({"channel":1})"), std::unexpected(PolicyFailure::other),
       "json=true, channel key=true, channel is text=false"},
      {fakes::FakeReply::json(200, "{oops"), std::unexpected(PolicyFailure::other),
       "json=false, channel key=false"},
      {fakes::FakeReply::json(200, R"({"channel":"x")" + std::string(16'400, ' ') + "}"),
       std::unexpected(PolicyFailure::other), "policy: 200 but the body is over the 16384 byte cap"},
      {fakes::FakeReply::json(401, "{}"), std::unexpected(PolicyFailure::unauthorized), "policy: status 401"},
      {fakes::FakeReply::json(503, "{}"), std::unexpected(PolicyFailure::other), "policy: status 503"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body.substr(0, 40));
    // The reply is set anew for the same path on each pass, just before the request that takes it.
    feed.script("GET", "/policy", c.reply);
    // The log keeps growing over the cases, so its length before the request marks where this
    // case's own lines begin. Without that, a line from an earlier case could satisfy the check.
    const std::string before = log_text();
    EXPECT_EQ(fetch_policy_channel(*source, credential("policy-token")), c.expected);
    const std::string added = log_text().substr(before.size());
    if (c.logged.empty())
      EXPECT_EQ(added, "");
    else
      EXPECT_NE(added.find(c.logged), std::string::npos) << added;
  }
  const auto asked = feed.requests_to("GET", "/policy");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer policy-token");
  EXPECT_EQ(asked[0].header("Accept"), "application/json");
  EXPECT_EQ(asked[0].header("Cache-Control"), "no-cache");
  // The token never reaches the log.
  EXPECT_EQ(log_text().find("policy-token"), std::string::npos);

  auto nobody = policy_source("https://127.0.0.1:1");
  const std::string before = log_text();
  // The caller sees the same failure as for a 503 or a bad body; only the log line tells that no
  // answer came.
  EXPECT_EQ(fetch_policy_channel(*nobody, credential("t")), std::unexpected(PolicyFailure::other));
  EXPECT_NE(log_text()
                .substr(before.size())
                .find("policy: request not sent or no answer (network, timeout or TLS)"),
            std::string::npos);
}

}  // namespace
}  // namespace qlm::overlay
