// The account's release channel: the policy lookup with its cache, its one renewal and its
// fallbacks, the trust window of "channel.json" and the bearer of the pre-release feeds.
#include "overlay/channel_policy.hpp"

#include <gtest/gtest.h>

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "overlay/channel_record.hpp"
#include "overlay/state_folder.hpp"
#include "qlm-adopted-feed/release_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

using game_modules::ModuleCredential;
using game_modules::ModuleResult;
using Clock = std::chrono::steady_clock;

// Credentials without a sign-in service. The flags choose which step fails, and the counters and
// last_base let a test check what was asked for.
class FakeCredentials : public game_modules::ModuleCredentialSource {
 public:
  ModuleResult<ModuleCredential> obtain_module_credential(std::string_view base,
                                                          std::string_view game) override {
    // Counted before the failure check, so a refused call counts too. The count also numbers the
    // token: the first successful call of a fresh object gives "token-1", and a refused first call
    // followed by a good one would give "token-2".
    ++obtains;
    last_base = std::string(base);
    EXPECT_EQ(game, "gravewind");
    if (obtain_fails) return game_modules::module_failure("MODULE_SESSION_UNAVAILABLE");
    return credential("token-" + std::to_string(obtains));
  }
  ModuleResult<ModuleCredential> renew_module_credential(std::string_view, std::string_view,
                                                         const ModuleCredential& rejected) override {
    ++renews;
    // Keeps the rejected token, so a test can prove that the renewal was given the very credential
    // the 401 refused.
    renewed_from = rejected.access_token.reveal();
    if (renew_fails) return game_modules::module_failure("SERVER_UNAVAILABLE");
    return credential("renewed");
  }
  // Refuses every time, so no answer in these tests can rest on a reissued credential.
  ModuleResult<ModuleCredential> reissue_module_credential(std::string_view, std::string_view,
                                                           const ModuleCredential&) override {
    return game_modules::module_failure("MODULE_SESSION_UNAVAILABLE");
  }
  // An empty account gives no binding, which the lookup takes as nobody signed in.
  std::optional<game_modules::ModuleBinding> current_module_credential() override {
    if (!account) return std::nullopt;
    return game_modules::ModuleBinding{*account, 1};
  }

  ModuleCredential credential(std::string token) const {
    ModuleCredential c;
    c.access_token = platform::SecretText(std::move(token));
    c.account_id = account.value_or("");
    return c;
  }

  std::optional<std::string> account = "acct-1";
  bool obtain_fails = false;
  bool renew_fails = false;
  int obtains = 0;
  int renews = 0;
  std::string last_base;
  std::string renewed_from;
};

// One cache, one credential source and one state folder serve all lookups of a test, so what an
// earlier resolve stored is visible to the next. Time moves only when a test passes a later point
// or changes now.
class ChannelPolicy : public ::testing::Test {
 protected:
  void SetUp() override { env.set("LOCALAPPDATA", dir.path().string()); }

  // The callbacks capture this, so a lookup must not outlive the fixture.
  PolicyLookup lookup() {
    return PolicyLookup{cache,
                        credentials,
                        "https://modules.test/social",
                        [this](const ModuleCredential& c) -> PolicyAnswer {
                          // Recorded before the answer is chosen, so tokens.size() counts every
                          // policy request, failed ones included, and the order of the tokens is
                          // the order of the requests.
                          tokens.push_back(std::string(c.access_token.reveal()));
                          // With the script used up, a request fails as other instead of reading
                          // an empty vector.
                          if (answers.empty()) return std::unexpected(PolicyAnswerFailure::other);
                          // Copied before the erase, since a reference to the front element would
                          // be invalid after it.
                          auto a = answers.front();
                          answers.erase(answers.begin());
                          return a;
                        },
                        dir.path(),
                        [this] { return now; }};
  }
  feed::ChannelCode resolve(Clock::time_point at) { return resolve_channel_policy(lookup(), at); }

  // Writes the JSON by hand so that a test can store records with an odd channel name or without
  // confirmedAt. The closing brace is added last because the optional field comes before it.
  void store_record(std::string account, std::string channel, std::optional<std::int64_t> confirmed) {
    std::string text =
        R"({"version":1,"account":")" + channel_account_hash(account) + R"(","channel":")" + channel + "\"";
    if (confirmed) text += R"(,"confirmedAt":)" + std::to_string(*confirmed);
    test::write_file(dir.path() / "channel.json", text + "}");
  }

  // Without a log folder the text is empty, so a search for an expected line fails the test
  // instead of passing by accident.
  std::string log_text() {
    auto folder = app::log_folder();
    return folder ? test::read_file(*folder / "launcher.log") : "";
  }

  test::TempFolder dir;
  test::EnvGuard env;
  PolicyCache cache;
  FakeCredentials credentials;
  std::vector<PolicyAnswer> answers;
  std::vector<std::string> tokens;
  // Wall time in seconds for the stored record, separate from t0, the steady time that ages the
  // cache.
  std::int64_t now = feed::fixture::kNow;
  Clock::time_point t0 = Clock::now();
};

TEST_F(ChannelPolicy, TheAccountHashTiesTheRecordToOneAccount) {
  // The hash covers a fixed label, a line feed and the account, and keeps the first 32 hex digits
  // of the digest.
  EXPECT_EQ(channel_account_hash("acct-1"),
            feed::fixture::sha_hex("qlm.overlay.channel\nacct-1").substr(0, 32));
  EXPECT_NE(channel_account_hash("acct-1"), channel_account_hash("acct-2"));
  EXPECT_EQ(channel_account_hash("").size(), 32u);
}

TEST_F(ChannelPolicy, NobodySignedInIsStableWithoutARequest) {
  // A fresh dev answer waits in the cache, so stable here proves that the missing sign-in is
  // checked before the cache, and that the cached entry is dropped as well.
  cache.store({"acct-1", t0, feed::kChannelDev});
  credentials.account.reset();
  EXPECT_EQ(resolve(t0), feed::kChannelStable);
  EXPECT_TRUE(tokens.empty());
  EXPECT_FALSE(cache.entry());
  EXPECT_NE(log_text().find("policy: nobody signed in (no module-session binding); stable"),
            std::string::npos);
}

TEST_F(ChannelPolicy, AnAnswerIsStoredAndCachedForFiveMinutesForItsAccount) {
  // Three different channels, so each result shows which request it came from.
  answers = {feed::kChannelBeta, feed::kChannelDev, feed::kChannelStable};
  EXPECT_EQ(resolve(t0), feed::kChannelBeta);
  EXPECT_EQ(credentials.last_base, "https://modules.test/social");
  auto record = app::read_json_file<ChannelRecord>(app::JsonFileStore(dir.path()), kChannelFile);
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->channel, "beta");
  EXPECT_EQ((*record)->account, channel_account_hash("acct-1"));
  EXPECT_EQ((*record)->confirmed_at, now);
  EXPECT_NE(log_text().find("policy: channel=beta confirmed and stored"), std::string::npos);

  // The cache bound is exclusive: at 299 seconds the first answer still holds, at 300 seconds a
  // second request is made.
  EXPECT_EQ(resolve(t0 + std::chrono::seconds(299)), feed::kChannelBeta);
  EXPECT_EQ(tokens.size(), 1u);
  EXPECT_NE(log_text().find("policy: cache hit, channel=beta"), std::string::npos);
  EXPECT_EQ(resolve(t0 + std::chrono::seconds(300)), feed::kChannelDev);
  EXPECT_EQ(tokens.size(), 2u);
  // Another account never takes the cached answer.
  credentials.account = "acct-2";
  // The cached dev answer is only one second old, so nothing but the changed account can cause
  // this third request.
  EXPECT_EQ(resolve(t0 + std::chrono::seconds(301)), feed::kChannelStable);
  EXPECT_EQ(tokens.size(), 3u);
  // The cache emptied: asked again.
  cache.clear();
  // The script is empty by now, so the fourth request fails and stable comes from the fallback.
  // The growing token count, not the channel, proves that a request was made.
  EXPECT_EQ(resolve(t0 + std::chrono::seconds(302)), feed::kChannelStable);
  EXPECT_EQ(tokens.size(), 4u);
}

TEST_F(ChannelPolicy, A401RenewsTheSessionOnce) {
  answers = {std::unexpected(PolicyAnswerFailure::unauthorized), feed::kChannelDev};
  EXPECT_EQ(resolve(t0), feed::kChannelDev);
  // The second request must carry the renewed token; sending token-1 again would only repeat the
  // refusal.
  EXPECT_EQ(tokens, (std::vector<std::string>{"token-1", "renewed"}));
  EXPECT_EQ(credentials.renewed_from, "token-1");
  EXPECT_NE(log_text().find("policy: 401, renewing the session once"), std::string::npos);

  // A second 401 falls back to the record, here the one just stored.
  cache.clear();
  answers = {std::unexpected(PolicyAnswerFailure::unauthorized),
             std::unexpected(PolicyAnswerFailure::unauthorized)};
  // The cache had to be emptied first, or the dev answer from the same moment would have returned
  // without a request. Here dev can come only from the record on disk.
  EXPECT_EQ(resolve(t0), feed::kChannelDev);
  // The total over both halves: one renewal each, and none after the second 401.
  EXPECT_EQ(credentials.renews, 2);
  EXPECT_NE(log_text().find("policy: failed again after renew (401)"), std::string::npos);
  EXPECT_NE(log_text().find("policy: failed; using dev"), std::string::npos);
}

TEST_F(ChannelPolicy, EveryFailureEndsInTheRecordOrStable) {
  answers = {std::unexpected(PolicyAnswerFailure::other)};
  // Nothing has been stored yet, so the fallback has no record to use and ends in stable.
  EXPECT_EQ(resolve(t0), feed::kChannelStable);
  EXPECT_NE(log_text().find("policy: failed (other; the reason is on the line before)"), std::string::npos);
  EXPECT_NE(log_text().find("policy: failed; using stable (nothing confirmed)"), std::string::npos);

  // Ten seconds old and beta, so a fallback to the record can be told apart from the stable
  // default.
  store_record("acct-1", "beta", now - 10);
  credentials.obtain_fails = true;
  // Resolved at the same t0 as the failure above: had that stable fallback been cached, it would
  // be returned here instead of beta.
  EXPECT_EQ(resolve(t0), feed::kChannelBeta);
  EXPECT_NE(log_text().find("policy: no module session credential (code MODULE_SESSION_UNAVAILABLE)"),
            std::string::npos);

  credentials.obtain_fails = false;
  credentials.renew_fails = true;
  answers = {std::unexpected(PolicyAnswerFailure::unauthorized)};
  EXPECT_EQ(resolve(t0), feed::kChannelBeta);
  EXPECT_NE(log_text().find("policy: renew failed (code SERVER_UNAVAILABLE)"), std::string::npos);
  // The fallback leaves the cache as it was.
  EXPECT_FALSE(cache.entry());
}

TEST_F(ChannelPolicy, AnAnswerThatCannotBeStoredStillCounts) {
  PolicyLookup l = lookup();
  // The folder's path is taken by a regular file, so writing the record below it must fail.
  l.state_folder = dir.path() / "not-a-folder";
  test::write_file(l.state_folder, "a file where the folder should be");
  answers = {feed::kChannelDev};
  EXPECT_EQ(resolve_channel_policy(l, t0), feed::kChannelDev);
  EXPECT_NE(log_text().find("policy: channel=dev read but the state file could not be written"),
            std::string::npos);
  // The answer still serves the running process from the cache, although no record is left for a
  // later fallback.
  EXPECT_TRUE(cache.entry());
}

TEST_F(ChannelPolicy, TheStoredRecordIsTrustedForLessThanSevenDays) {
  struct Case {
    std::string account;
    std::string channel;
    std::optional<std::int64_t> confirmed;
    std::optional<feed::ChannelCode> expected;
  };
  const std::int64_t week = 7 * 86400;
  // The window is open on the old side and closed on the future side. A record 604799 seconds old
  // counts and one of 604800 does not; a time 300 seconds ahead is accepted and 301 is not. The
  // smallest 64-bit value would overflow a plain now minus confirmedAt, so both extremes must be
  // refused without that arithmetic going wrong.
  const std::vector<Case> cases{
      {"acct-1", "dev", now - week + 1, feed::kChannelDev},
      {"acct-1", "dev", now - week, std::nullopt},
      {"acct-1", "beta", now + 300, feed::kChannelBeta},
      {"acct-1", "beta", now + 301, std::nullopt},
      {"acct-1", "stable", now, feed::kChannelStable},
      {"acct-1", "beta", std::nullopt, std::nullopt},  // no confirmedAt: time 0
      {"acct-2", "dev", now, std::nullopt},            // another account's record
      {"acct-1", "Beta", now, std::nullopt},
      {"acct-1", "beta", std::numeric_limits<std::int64_t>::min(), std::nullopt},
      {"acct-1", "beta", std::numeric_limits<std::int64_t>::max(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel + " " + c.account + " " + (c.confirmed ? std::to_string(*c.confirmed) : "none"));
    // Each pass overwrites the same file, so no case depends on the one before it.
    store_record(c.account, c.channel, c.confirmed);
    // Always read as acct-1, whichever account the case stored.
    EXPECT_EQ(read_channel_record(dir.path(), "acct-1", now), c.expected);
  }
  test::write_file(dir.path() / "channel.json", R"({"version":1,"account":"x","channel":"beta","extra":1})");
  EXPECT_EQ(read_channel_record(dir.path(), "acct-1", now), std::nullopt);
  std::filesystem::remove(dir.path() / "channel.json");
  EXPECT_EQ(read_channel_record(dir.path(), "acct-1", now), std::nullopt);
}

TEST_F(ChannelPolicy, OnlyThePreReleaseFeedsCarryTheBearer) {
  EXPECT_FALSE(feed_bearer(feed::kChannelStable, credentials, "https://modules.test/social"));
  // For stable the credential source is not even asked, so a missing session cannot hold up the
  // public feed.
  EXPECT_EQ(credentials.obtains, 0);
  auto bearer = feed_bearer(feed::kChannelDev, credentials, "https://modules.test/social");
  ASSERT_TRUE(bearer);
  EXPECT_EQ(bearer->access_token.reveal(), "token-1");
  credentials.obtain_fails = true;
  // A failed credential gives no bearer and leaves its reason in the log.
  EXPECT_FALSE(feed_bearer(feed::kChannelBeta, credentials, "https://modules.test/social"));
  // The log redacts what follows the word "bearer"; the reason still stands.
  EXPECT_NE(log_text().find("the beta feed (code MODULE_SESSION_UNAVAILABLE)"), std::string::npos);
}

}  // namespace
}  // namespace qlm::overlay
