#include <gtest/gtest.h>

#include "fakes/module_service.hpp"
#include "game_modules/maintenance.hpp"
#include "game_modules/modules_state.hpp"
#include "module_support.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kPath = ModuleServiceFake::path("/maintenance");

struct Maintenance : ::testing::Test {
  Maintenance() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  ModulesState modules{load_pinned_module_bases(builtin_module_bases_document(fake.module_origin()))};
  MonotonicTime t0 = std::chrono::steady_clock::now();

  std::expected<MaintenanceAnswer, MaintenanceUnavailable> fetch(MonotonicTime at,
                                                                 const std::string& locale = "en") {
    return fetch_maintenance_status(modules.maintenance(), fake.news_base(), "gravewind", locale, at);
  }
  std::size_t requests() { return fake.count("GET", kPath); }
  void serve(json body, std::optional<std::string> cache_control = std::nullopt,
             std::optional<std::string> etag = std::nullopt) {
    fake.set_document("/maintenance", {std::move(body), std::move(etag), std::move(cache_control)});
  }
  void fail_next(int status, std::optional<std::string> retry_after = std::nullopt) {
    FakeReply r = FakeReply::json(status, "");
    if (retry_after) r.headers.emplace_back("Retry-After", *retry_after);
    fake.script("GET", kPath, r);
  }
};

TEST_F(Maintenance, ARecordIsKeptForItsAge) {
  serve(ModuleServiceFake::maintenance_document("scheduled"));
  auto first = fetch(t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, ModuleStatus::ok);
  EXPECT_EQ(first->maintenance->state, MaintenanceState::scheduled);
  EXPECT_EQ(first->maintenance->reason, "Server upgrade");
  EXPECT_EQ(fake.requests_to("GET", kPath)[0].target, kPath + "?locale=en");
  EXPECT_TRUE(fetch(t0 + 14s));
  EXPECT_EQ(requests(), 1u);
  EXPECT_TRUE(fetch(t0 + 15s));
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(maintenance_view_json(*first),
            fw::Json::parse(R"({"status":"ok","maintenance":{"state":"scheduled","playBlocked":false,)"
                            R"("startsAt":"2026-03-01T11:00:00Z","endsAt":"2026-03-01T12:00:00Z",)"
                            R"("expectedBackAt":null,"reason":"Server upgrade"},"stale":false})"));
}

// The 16 KiB cap applies while reading: a larger body is refused from its declared length, not
// read up to the shared client's 1 MiB first.
TEST_F(Maintenance, AnOversizedBodyIsRefusedAtItsCap) {
  auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
  fake.script("GET", kPath, testing::counted_body(900 * 1024, produced));
  EXPECT_FALSE(fetch(t0));
  EXPECT_EQ(requests(), 1u);
  EXPECT_LT(produced->load(), 256u * 1024);
}

// The cap bounds the status read, not an error page: a 404 of any size is not served, and a large
// 503 keeps its Retry-After.
TEST_F(Maintenance, ErrorRepliesOverTheCapKeepTheirMeaning) {
  fake.script("GET", kPath, FakeReply::json(404, std::string(20 * 1024, ' ')));
  auto gone = fetch(t0);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, ModuleStatus::not_served);

  const auto later = t0 + 1h;
  FakeReply busy = FakeReply::json(503, std::string(300 * 1024, ' '));
  busy.headers.emplace_back("Retry-After", "100");
  fake.script("GET", kPath, busy);
  EXPECT_FALSE(fetch(later));
  serve(ModuleServiceFake::maintenance_document());
  EXPECT_FALSE(fetch(later + 99s));
  EXPECT_EQ(requests(), 2u);
  EXPECT_TRUE(fetch(later + 100s));
  EXPECT_EQ(requests(), 3u);
}

TEST_F(Maintenance, CacheControlAges) {
  const std::pair<std::optional<std::string>, std::optional<int>> cases[] = {
      {std::nullopt, std::nullopt}, {"no-cache, max-age=30", 30},  {"max-age=4", 15}, {"max-age=61", 15},
      {"max-age=\"45\"", 45},       {"max-age= 30", std::nullopt}, {"max-age=5", 5},  {"max-age=60", 60},
  };
  for (const auto& [header, seconds] : cases) {
    std::optional<std::string_view> view;
    if (header) view = *header;
    const auto age = parse_cache_max_age(view);
    EXPECT_EQ(age ? std::optional<int>(static_cast<int>(age->count())) : std::nullopt, seconds)
        << header.value_or("(none)");
  }
}

TEST_F(Maintenance, A304RenewsWithTheOldAgeAndAnUnusableETagIsNotSent) {
  serve(ModuleServiceFake::maintenance_document(), "max-age=30", "\"m1\"");
  ASSERT_TRUE(fetch(t0));
  serve(ModuleServiceFake::maintenance_document(), std::nullopt, "\"m1\"");
  ASSERT_TRUE(fetch(t0 + 30s));
  EXPECT_EQ(fake.requests_to("GET", kPath).back().header("If-None-Match"), "\"m1\"");
  EXPECT_TRUE(fetch(t0 + 59s));
  EXPECT_EQ(requests(), 2u);

  serve(ModuleServiceFake::maintenance_document(), std::nullopt, std::string(129, 'e'));
  ASSERT_TRUE(fetch(t0 + 60s));  // 200 (no match): its ETag is too long to keep
  ASSERT_TRUE(fetch(t0 + 75s));
  EXPECT_EQ(fake.requests_to("GET", kPath).back().header("If-None-Match"), std::nullopt);
}

TEST_F(Maintenance, NotServedForTwoMinutesAfterA404) {
  serve(ModuleServiceFake::maintenance_document());
  ASSERT_TRUE(fetch(t0));
  fake.clear_document("/maintenance");
  auto gone = fetch(t0 + 15s);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, ModuleStatus::not_served);
  EXPECT_EQ(fetch(t0 + 134s)->status, ModuleStatus::not_served);
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(maintenance_cache_lookup(modules.maintenance(), "gravewind", t0 + 16s), std::nullopt);
  serve(ModuleServiceFake::maintenance_document());
  EXPECT_EQ(fetch(t0 + 135s)->status, ModuleStatus::ok);
}

TEST_F(Maintenance, FailuresBackOffAndServeARecentRecord) {
  serve(ModuleServiceFake::maintenance_document());
  ASSERT_TRUE(fetch(t0));
  fail_next(503);
  auto stale = fetch(t0 + 30s);
  ASSERT_TRUE(stale);
  EXPECT_TRUE(stale->stale);
  EXPECT_EQ(requests(), 2u);
  // Within the 15 s back-off nothing is sent.
  EXPECT_TRUE(fetch(t0 + 44s)->stale);
  EXPECT_EQ(requests(), 2u);
  // A failure 50 s after the last good answer has nothing recent enough to serve.
  fail_next(503);
  EXPECT_FALSE(fetch(t0 + 50s));
  EXPECT_EQ(requests(), 3u);
}

TEST_F(Maintenance, BackOffDelaysGrowAndFollowRetryAfter) {
  MaintenanceCache cache;
  const MaintenanceKey key{"gravewind", "en"};
  std::vector<long> delays;
  for (int i = 0; i < 5; ++i) delays.push_back(cache.book_failure(key, std::nullopt, t0).count());
  EXPECT_EQ(delays, (std::vector<long>{15, 30, 60, 120, 120}));
  cache.clear_backoff(key);
  EXPECT_EQ(cache.book_failure(key, 7, t0).count(), 15);
  EXPECT_EQ(cache.book_failure(key, 3600, t0).count(), 120);
  EXPECT_EQ(cache.book_failure(key, 40, t0).count(), 40);

  // Through the fetch: three failures without Retry-After wait 15, 30 and 60 s.
  auto at = t0;
  for (const int wait : {15, 30, 60}) {
    fail_next(500);
    EXPECT_FALSE(fetch(at));
    const auto sent = requests();
    EXPECT_FALSE(fetch(at + std::chrono::seconds(wait) - 1s));
    EXPECT_EQ(requests(), sent);
    at += std::chrono::seconds(wait);
  }
  serve(ModuleServiceFake::maintenance_document());
  EXPECT_TRUE(fetch(at));  // a good answer clears the count
  EXPECT_EQ(modules.maintenance().backoff({"gravewind", "en"}), std::nullopt);
}

TEST_F(Maintenance, BadAnswersAreFailures) {
  auto parse = [](const std::string& body, const char* locale = "en") {
    return parse_maintenance_status(body, locale);
  };
  json good = ModuleServiceFake::maintenance_document("scheduled");
  EXPECT_TRUE(parse(good.dump()));
  json no_time = good;
  no_time.erase("serverTime");
  EXPECT_EQ(parse(no_time.dump()).error(), MaintenanceFault::invalid);
  json capital = good;
  capital["state"] = "Scheduled";
  EXPECT_EQ(parse(capital.dump()).error(), MaintenanceFault::invalid);
  json blocked_text = good;
  blocked_text["playBlocked"] = "true";
  EXPECT_EQ(parse(blocked_text.dump()).error(), MaintenanceFault::invalid);
  EXPECT_EQ(parse("{\"state\":").error(), MaintenanceFault::not_json);
  EXPECT_EQ(parse("[]").error(), MaintenanceFault::invalid);
  std::string exact = good.dump();
  exact.insert(exact.size() - 1, std::string(16'384 - exact.size(), ' '));
  EXPECT_TRUE(parse(exact));
  EXPECT_EQ(parse(exact + " ").error(), MaintenanceFault::too_large);

  // Times that do not read are absent; an inverted window is kept as sent.
  json times = good;
  times["startsAt"] = "9999-99-99T99:99:99Z";
  times["endsAt"] = "2026-03-01T09:00:00Z";
  times["expectedBackAt"] = 12;
  auto record = parse(times.dump());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->starts_at, std::nullopt);
  EXPECT_EQ(record->ends_at, "2026-03-01T09:00:00Z");
  EXPECT_EQ(record->expected_back_at, std::nullopt);

  // The reason: dropped for state none, kept in a language that suits the interface.
  EXPECT_EQ(parse(ModuleServiceFake::maintenance_document("none").dump())->reason, std::nullopt);
  json german = good;
  german["locale"] = "de";
  EXPECT_EQ(parse(german.dump(), "pt-BR")->reason, std::nullopt);
  EXPECT_EQ(parse(german.dump(), "de")->reason, "Server upgrade");
  EXPECT_EQ(parse(good.dump(), "pt-BR")->reason, "Server upgrade");
  json no_locale = good;
  no_locale.erase("locale");
  EXPECT_EQ(parse(no_locale.dump(), "de")->reason, std::nullopt);

  // A bad answer starts the back-off.
  fake.script("GET", kPath, FakeReply::json(200, capital.dump()));
  EXPECT_FALSE(fetch(t0));
  ASSERT_TRUE(modules.maintenance().backoff({"gravewind", "en"}));
}

TEST_F(Maintenance, ThePlayGateJudgesTheLatestRecentRecord) {
  const auto gate = [&](MonotonicTime at) { return check_maintenance_before_play(modules, "gravewind", at); };
  EXPECT_EQ(gate(t0), std::nullopt);
  serve(ModuleServiceFake::maintenance_document("draining", true));
  ASSERT_TRUE(fetch(t0, "en"));
  EXPECT_EQ(gate(t0 + 44s), "CORE_GAME_MAINTENANCE");
  EXPECT_EQ(gate(t0 + 46s), std::nullopt);
  EXPECT_EQ(fake.count("GET", kPath), 1u);  // the gate sends nothing

  serve(ModuleServiceFake::maintenance_document("none", false));
  ASSERT_TRUE(fetch(t0 + 10s, "de"));
  EXPECT_EQ(gate(t0 + 20s), std::nullopt);  // the German record is the latest
  EXPECT_EQ(check_maintenance_before_play(modules, "othergame", t0 + 20s), std::nullopt);
  ModulesState unconfigured({});
  EXPECT_EQ(check_maintenance_before_play(unconfigured, "gravewind", t0), std::nullopt);
}

}  // namespace
}  // namespace qlm::game_modules
