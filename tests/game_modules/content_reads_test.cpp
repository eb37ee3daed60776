/*
 * Tests reading module content from a service: what is cached and for how long, what a failed
 * request leaves behind, and which fields the parser keeps. The Reads tests send real requests to
 * a local fake but pass the time in as an argument, so hours of ageing take no waiting, and the
 * fake's request count shows whether an answer came from memory. The ContentParse tests skip the
 * service and hand JSON text straight to the parser or the answer writer.
 */
#include <gtest/gtest.h>

#include <future>

#include "fakes/module_service.hpp"
#include "game_modules/content_cache.hpp"
#include "game_modules/module_links.hpp"
#include "module_support.hpp"
#include "support/eventually.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using nlohmann::json;
using namespace std::chrono_literals;

// The same path is used to script replies and to count requests, so both refer to one endpoint.
const std::string kNews = ModuleServiceFake::path("/news");

// GoogleTest builds a new fixture for each test, so the cache and the request counts start empty.
// Two ways of answering are mixed below: set_document() gives a standing answer with optional ETag
// and Cache-Control, while script() supplies a reply that is used up by one request and comes
// before the document.
struct Reads : ::testing::Test {
  Reads() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  ModuleContentCache cache;
  // One fixed starting point; tests add offsets to it instead of reading the clock again, which
  // keeps the limits exact to the second.
  MonotonicTime t0 = std::chrono::steady_clock::now();

  // An error result means there is nothing to show. A path that is not served, or an old copy
  // after a failure, is still a value, told apart by status and stale.
  std::expected<ModuleAnswer, ContentUnavailable> read(ModuleOperation op, MonotonicTime at,
                                                       const std::string& locale = "en",
                                                       const std::string& game = "gravewind") {
    return read_module_operation(cache, fake.news_base(), game, op, locale, at);
  }
  std::expected<ModuleAnswer, ContentUnavailable> news(MonotonicTime at, const std::string& locale = "en") {
    return read(ModuleOperation::news, at, locale);
  }
  // Counts requests that reached the fake: a read that leaves this number unchanged was answered
  // without the service.
  std::size_t news_requests() { return fake.count("GET", kNews); }
  // Takes the reply by value and returns it changed, so that a header can be added inside a
  // script() call.
  static FakeReply with_header(FakeReply reply, const char* name, std::string value) {
    reply.headers.emplace_back(name, std::move(value));
    return reply;
  }
};

TEST_F(Reads, AFreshAnswerIsServedFromMemory) {
  // The three parts are the body, the ETag and the Cache-Control value.
  fake.set_document("/news", {ModuleServiceFake::news_document(), "\"v1\"", "max-age=120"});
  auto first = news(t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, ModuleStatus::ok);
  EXPECT_FALSE(first->stale);
  const auto& page = std::get<NewsPage>(*first->content);
  ASSERT_EQ(page.items.size(), 1u);
  EXPECT_EQ(page.items[0].title, "Season of Ash");
  const auto sent = fake.requests_to("GET", kNews);
  EXPECT_EQ(sent[0].target, kNews + "?locale=en&limit=10");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  // With no copy yet there is no ETag to send.
  EXPECT_EQ(sent[0].header("If-None-Match"), std::nullopt);

  // An age of 119 s is below the 120 s limit; the request below at exactly 120 s already counts as
  // expired.
  EXPECT_TRUE(news(t0 + 119s));
  EXPECT_EQ(news_requests(), 1u);
  // Past its age the entry is asked again with its ETag; the 304 renews it.
  auto renewed = news(t0 + 120s);
  ASSERT_TRUE(renewed);
  // A 304 carries no document, so the content must be the copy read first.
  EXPECT_EQ(renewed->content, first->content);
  EXPECT_EQ(fake.requests_to("GET", kNews).back().header("If-None-Match"), "\"v1\"");
  // The renewal at 120 s gives another 120 s, so 239 s is the last full second in which no third
  // request is sent.
  EXPECT_TRUE(news(t0 + 239s));
  EXPECT_EQ(news_requests(), 2u);
}

// Each operation's cap applies while reading: a notices body over 64 KiB is refused from its
// declared length, not read up to the largest cap of the shared client first.
TEST_F(Reads, AnOversizedBodyIsRefusedAtItsOperationsCap) {
  // Shared between the reply, which adds to it while the body is being sent, and the test, which
  // reads it afterwards; hence the shared pointer and the atomic.
  auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
  fake.script("GET", ModuleServiceFake::path("/notices"), testing::counted_body(900 * 1024, produced));
  EXPECT_FALSE(read(ModuleOperation::notices, t0));
  EXPECT_EQ(fake.count("GET", ModuleServiceFake::path("/notices")), 1u);
  // The limit is well above the 64 KiB cap, leaving room for bytes already on their way when the
  // reader stops, but far below the 900 KiB offered.
  EXPECT_LT(produced->load(), 256u * 1024);
}

// The caps bound the content read, not an error page: a large 404 still means not served, and a
// large 503 keeps its Retry-After.
TEST_F(Reads, ErrorRepliesOverTheCapKeepTheirMeaning) {
  // 300 KiB is over the 64 KiB cap for notices, so a cap applied before looking at the status
  // would turn this 404 into a failure.
  const std::string big(300 * 1024, ' ');
  fake.script("GET", ModuleServiceFake::path("/notices"), FakeReply::json(404, big));
  auto gone = read(ModuleOperation::notices, t0);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, ModuleStatus::not_served);

  fake.script("GET", kNews,
              with_header(FakeReply::json(503, std::string(2 * 1024 * 1024, ' ')), "Retry-After", "120"));
  EXPECT_FALSE(news(t0));
  // Had the header been lost with the oversized body, the default wait of 30 s would be over by
  // now and a second request would go out.
  EXPECT_FALSE(news(t0 + 119s));
  EXPECT_EQ(news_requests(), 1u);
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  EXPECT_TRUE(news(t0 + 120s));
  EXPECT_EQ(news_requests(), 2u);
}

TEST_F(Reads, CacheControlSetsTheFreshness) {
  // Values are held between 60 and 3600 seconds: 59 is raised to 60 and 86400 is lowered to 3600.
  // A missing header gives 60. An unreadable max-age is passed over for the next one, so
  // "max-age=abc, max-age=90" gives 90, and a quoted number is accepted.
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, 60},
      {"max-age=0", 60},
      {"max-age=59", 60},
      {"max-age=86400", 3600},
      {"max-age=abc, max-age=90", 90},
      {"public, max-age=\"120\"", 120},
      {"no-cache", 60},
      {"Max-Age=300", 60},
  };
  for (const auto& [header, seconds] : cases) {
    // The view points into the case's own string, which lives longer than the call; an absent
    // header stays an empty optional.
    std::optional<std::string_view> view;
    if (header) view = *header;
    EXPECT_EQ(content_max_age(view), std::chrono::seconds(seconds)) << header.value_or("(none)");
  }
}

TEST_F(Reads, FailuresServeTheLastAnswerAsStaleWithinAWindow) {
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  ASSERT_TRUE(news(t0));
  // Used up by the next request; after that the document set above answers again.
  fake.script("GET", kNews, FakeReply::json(500, ""));
  // Without Cache-Control the copy is fresh for 60 s, so this read asks the service, gets the 500
  // and falls back on the old content.
  auto stale = news(t0 + 61s);
  ASSERT_TRUE(stale);
  EXPECT_TRUE(stale->stale);
  ASSERT_TRUE(stale->content);
  // Within the 30 s window nothing is sent.
  EXPECT_TRUE(news(t0 + 90s)->stale);
  EXPECT_EQ(news_requests(), 2u);
  // The failure at 61 s opened a 30 s window, which ends at 91 s. This read asks again and gets
  // the standing document.
  auto fresh = news(t0 + 91s);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->stale);
  EXPECT_EQ(news_requests(), 3u);

  // Without an earlier answer a failure is unavailable.
  fake.script("GET", ModuleServiceFake::path("/notices"), FakeReply::json(503, ""));
  EXPECT_FALSE(read(ModuleOperation::notices, t0));
  // The window also holds when there is no copy: the second read fails without sending a request.
  EXPECT_FALSE(read(ModuleOperation::notices, t0 + 29s));
  EXPECT_EQ(fake.count("GET", ModuleServiceFake::path("/notices")), 1u);
}

TEST_F(Reads, RetryAfterWidensTheWindowWithinItsBounds) {
  // The wait is held between 30 and 300 seconds: 5 becomes 30, 1000 becomes 300 and 120 stays. The
  // date form is not read as a number of seconds and gives the lower bound.
  const std::pair<std::string, int> cases[] = {
      {"5", 30}, {"1000", 300}, {"120", 120}, {"Wed, 21 Oct 2026 07:28:00 GMT", 30}};
  int round = 0;
  for (const auto& [header, seconds] : cases) {
    // Rounds are an hour apart, longer than the 300 s maximum, so a window from one case cannot
    // reach into the next.
    const auto at = t0 + std::chrono::hours(++round);
    fake.script("GET", kNews, with_header(FakeReply::json(503, ""), "Retry-After", header));
    EXPECT_FALSE(news(at));
    // Taken after the first failure, so the checks below count from inside the window.
    const auto before = news_requests();
    // One second before the window ends, nothing may be sent.
    EXPECT_FALSE(news(at + std::chrono::seconds(seconds) - 1s)) << header;
    EXPECT_EQ(news_requests(), before) << header;
    // The earlier scripted reply is used up, so the request at the end of the window needs one of
    // its own.
    fake.script("GET", kNews, FakeReply::json(503, ""));
    EXPECT_FALSE(news(at + std::chrono::seconds(seconds)));
    EXPECT_EQ(news_requests(), before + 1) << header;
  }
}

TEST_F(Reads, ANotFoundIsNotServedForThirtySecondsAndDropsTheEntry) {
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  ASSERT_TRUE(news(t0));
  // The link is allowed because the news answer now in the cache contains it.
  EXPECT_TRUE(module_link_allowed(cache, "gravewind", "https://news.example.net/n1"));
  // While fresh the entry is served even when a window counts.
  fake.clear_document("/news");
  auto gone = news(t0 + 60s);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, ModuleStatus::not_served);
  // Unlike a 500, a 404 does not fall back on the old copy: the content is gone although a good
  // answer was read a minute before.
  EXPECT_FALSE(gone->content);
  // Link permission comes from the cached answer, so it disappears with the entry.
  EXPECT_FALSE(module_link_allowed(cache, "gravewind", "https://news.example.net/n1"));
  // The 404 came at 60 s and is remembered for 30 s: 89 s is still answered from memory, while 90
  // s asks again and finds the document restored.
  EXPECT_EQ(news(t0 + 89s)->status, ModuleStatus::not_served);
  EXPECT_EQ(news_requests(), 2u);
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  EXPECT_EQ(news(t0 + 90s)->status, ModuleStatus::ok);
}

TEST_F(Reads, A304WithoutAnEarlierAnswerFailsWithoutAWindow) {
  // A 304 says that an earlier copy still holds; with no copy there is nothing to renew and the
  // read fails.
  fake.script("GET", kNews, FakeReply::json(304, ""));
  EXPECT_FALSE(news(t0));
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  // One second later a request goes out, which a 30 s failure window would have prevented.
  EXPECT_TRUE(news(t0 + 1s));
  EXPECT_EQ(news_requests(), 2u);
}

TEST_F(Reads, A304KeepsTheOldAgeUnlessItNamesANewOne) {
  fake.set_document("/news", {ModuleServiceFake::news_document(), "\"e\"", "max-age=100"});
  ASSERT_TRUE(news(t0));
  // The same ETag makes the next answer a 304, now without a Cache-Control value.
  fake.set_document("/news", {ModuleServiceFake::news_document(), "\"e\"", std::nullopt});
  ASSERT_TRUE(news(t0 + 100s));  // 304 without Cache-Control: 100 s again from now
  // Tells the kept age from the default: with 60 s the entry would have expired at 160 s, but with
  // 100 s it lasts until 200 s.
  EXPECT_TRUE(news(t0 + 199s));
  EXPECT_EQ(news_requests(), 2u);
  EXPECT_TRUE(news(t0 + 200s));
  EXPECT_EQ(news_requests(), 3u);
}

TEST_F(Reads, ConcurrentReadsOfOneKeySendOneRequest) {
  FakeReply slow = FakeReply::json(200, ModuleServiceFake::news_document().dump());
  slow.delay = 2s;  // the second read falls within it, even on a loaded machine
  fake.script("GET", kNews, slow);
  // The first read runs on its own thread, so the cache and the fake are used from two threads at
  // once here.
  auto first = std::async(std::launch::async, [&] { return news(t0); });
  // The second read must not start until the first request is in flight, or it might send the
  // request itself.
  ASSERT_TRUE(test::eventually([&] { return news_requests() > 0; }))
      << "the first read never reached the service";
  EXPECT_FALSE(news(t0));  // no copy yet: the second reader fails at once
  // The first reader still gets its answer; the failed second read did not disturb it.
  EXPECT_TRUE(first.get());
  EXPECT_EQ(news_requests(), 1u);
}

TEST_F(Reads, LocalesAndGamesAreKeysOfTheirOwn) {
  // The document declares French, whichever locale is asked for.
  fake.set_document("/news", {ModuleServiceFake::news_document("fr"), std::nullopt, std::nullopt});
  auto de = news(t0, "de");
  ASSERT_TRUE(de);
  // A French document for a German reader is a valid answer with its items left out, not a
  // failure.
  EXPECT_TRUE(std::get<NewsPage>(*de->content).items.empty());
  auto fr = news(t0, "fr");
  EXPECT_EQ(std::get<NewsPage>(*fr->content).items.size(), 1u);
  // Two requests for two locales at the same moment: the German entry did not answer the French
  // read.
  EXPECT_EQ(news_requests(), 2u);
  fake.set_document("/news", {ModuleServiceFake::news_document("en"), std::nullopt, std::nullopt});
  // An English document is accepted for other locales too. At 61 s the German entry is past its 60
  // s and is read again; the other two locales are read for the first time.
  for (const char* locale : {"de", "pt-BR", "ru"}) {
    EXPECT_EQ(std::get<NewsPage>(*news(t0 + 61s, locale)->content).items.size(), 1u) << locale;
  }
}

TEST_F(Reads, ServedLinksOpenOnlyForTheirGame) {
  fake.set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
  // Read under "de", while the link checks below take no locale: a link counts for the game in
  // whichever language it was read.
  ASSERT_TRUE(news(t0, "de"));
  EXPECT_TRUE(check_module_link(cache, "gravewind", "https://news.example.net/season"));
  // The address is normalised before it is compared: the host goes to lower case and 443, the
  // default port for https, is dropped. The caller gets the normalised form back.
  auto normalised = check_module_link(cache, "gravewind", "https://NEWS.example.net:443/season");
  ASSERT_TRUE(normalised);
  EXPECT_EQ(normalised->url, "https://news.example.net/season");
  EXPECT_EQ(normalised->site, "news.example.net");
  // The same address is refused for another game, for another path and for another scheme.
  EXPECT_FALSE(check_module_link(cache, "othergame", "https://news.example.net/season"));
  EXPECT_FALSE(check_module_link(cache, "gravewind", "https://news.example.net/other"));
  EXPECT_FALSE(check_module_link(cache, "gravewind", "http://news.example.net/season"));
}

TEST_F(Reads, GameVersionIsTheInstalledOneWhenKnown) {
  fake.set_document(
      "/game-version",
      {json{{"version", "1.4.2"}, {"releasedAt", "2026-02-01T00:00:00Z"}, {"patchNoteId", "p-142"}},
       std::nullopt, std::nullopt});
  auto served = read(ModuleOperation::game_version, t0);
  ASSERT_TRUE(served);
  // The target has no query: unlike news, the game version is asked for without locale or limit.
  EXPECT_EQ(fake.requests_to("GET", ModuleServiceFake::path("/game-version"))[0].target,
            ModuleServiceFake::path("/game-version"));
  // When the installed version equals the served one, the release date and patch note id describe
  // it and are kept.
  auto same = apply_installed_version(served, "1.4.2");
  EXPECT_EQ(std::get<GameVersion>(*same.content), (GameVersion{"1.4.2", "2026-02-01T00:00:00Z", "p-142"}));
  // With 1.4.1 installed, the date and note belong to 1.4.2, so they are dropped and the installed
  // number stands alone.
  auto other = apply_installed_version(served, "1.4.1");
  EXPECT_EQ(std::get<GameVersion>(*other.content), (GameVersion{"1.4.1", std::nullopt, std::nullopt}));
  // A failed read still gives an ok answer that is not stale, because the installed version is
  // known without the service.
  auto failed = apply_installed_version(std::unexpected(ContentUnavailable{}), "1.4.2");
  EXPECT_EQ(failed.status, ModuleStatus::ok);
  EXPECT_FALSE(failed.stale);
  EXPECT_EQ(std::get<GameVersion>(*failed.content).version, "1.4.2");
}

// --- the checks on each answer ---

json announcement(const char* id, const char* tone) { return {{"id", id}, {"text", "Text"}, {"tone", tone}}; }

// Of the announcements, a1 and a3 fall out by tone ("danger" is not allowed here and "Critical" is
// not "critical") and the second a2 by its repeated id. That leaves a2, a4 and a5, and the list
// ends at three without a6. Tags have tones of their own: t1 is refused for "critical", t3 for its
// 25 characters, and the list ends at four with t6.
TEST(ContentParse, Notices) {
  json doc = {{"locale", "en"},
              {"announcements",
               {announcement("a1", "danger"), announcement("a2", "info"), announcement("a2", "warning"),
                announcement("a3", "Critical"), announcement("a4", "critical"), announcement("a5", "warning"),
                announcement("a6", "info")}},
              {"tags",
               {{{"id", "t1"}, {"text", "New"}, {"tone", "critical"}},
                {{"id", "t2"}, {"text", "New"}, {"tone", "success"}},
                {{"id", "t3"}, {"text", std::string(25, 'x')}, {"tone", "info"}},
                {{"id", "t4"}, {"text", "A"}, {"tone", "danger"}},
                {{"id", "t5"}, {"text", "B"}, {"tone", "info"}},
                {{"id", "t6"}, {"text", "C"}, {"tone", "warning"}},
                {{"id", "t7"}, {"text", "D"}, {"tone", "info"}}}}};
  // A bad time costs the announcement its time and not its place: a2 is expected below without
  // one. Index 4 is a4, whose valid time is kept.
  doc["announcements"][1]["eventAt"] = "not a time";
  doc["announcements"][4]["eventAt"] = "2026-03-01T10:00:00Z";
  auto parsed = parse_module_operation(ModuleOperation::notices, doc.dump(), std::string("en"));
  ASSERT_TRUE(parsed);
  const auto& notices = std::get<ModuleNotices>(*parsed);
  ASSERT_EQ(notices.announcements.size(), 3u);
  EXPECT_EQ(notices.announcements[0], (Announcement{"a2", "Text", "info", std::nullopt}));
  EXPECT_EQ(notices.announcements[1], (Announcement{"a4", "Text", "critical", "2026-03-01T10:00:00Z"}));
  EXPECT_EQ(notices.announcements[2].id, "a5");
  ASSERT_EQ(notices.tags.size(), 4u);
  EXPECT_EQ(notices.tags[0].id, "t2");
  EXPECT_EQ(notices.tags[3].id, "t6");
  // A notices answer without a locale keeps its lists only for English.
  doc.erase("locale");
  EXPECT_EQ(std::get<ModuleNotices>(
                *parse_module_operation(ModuleOperation::notices, doc.dump(), std::string("en")))
                .announcements.size(),
            3u);
  EXPECT_TRUE(std::get<ModuleNotices>(
                  *parse_module_operation(ModuleOperation::notices, doc.dump(), std::string("de")))
                  .announcements.empty());
  // Both lists are required and must be arrays; a wrong or missing one refuses the whole answer
  // instead of being read as empty.
  EXPECT_FALSE(
      parse_module_operation(ModuleOperation::notices, R"({"announcements":[],"tags":{}})", std::nullopt));
  EXPECT_FALSE(parse_module_operation(ModuleOperation::notices, R"({"announcements":[]})", std::nullopt));
  // The shape is valid here, but the padding alone is 64 KiB, so the document as a whole is over
  // the cap.
  EXPECT_FALSE(parse_module_operation(
      ModuleOperation::notices, R"({"announcements":[],"tags":[],"pad":")" + std::string(65'536, 'x') + "\"}",
      std::nullopt));
}

// An item with just enough fields to be kept; the tests then spoil or add fields on copies of it.
json news_item(const std::string& id) {
  return {{"id", id}, {"title", "T"}, {"publishedAt", "2026-03-01T10:00:00Z"}};
}

TEST(ContentParse, NewsItems) {
  json items = json::array();
  items.push_back(news_item("ok"));  // kept, empty body
  items.push_back(news_item("ok"));  // duplicate id
  json long_summary = news_item("long");
  long_summary["summary"] = std::string(281, 's');
  items.push_back(long_summary);  // skipped whole
  json http_url = news_item("http");
  http_url["url"] = "http://news.example.net/x";
  items.push_back(http_url);  // kept without url
  json blank_title = news_item("blank");
  // Spaces, a tab and a control character: not empty as a string, but nothing to show as a title.
  blank_title["title"] = " \t\x01 ";
  items.push_back(blank_title);  // skipped
  json bad_time = news_item("time");
  bad_time["publishedAt"] = "yesterday";
  items.push_back(bad_time);  // skipped
  json with_body = news_item("body");
  with_body["body"] = "**Hi** [x](https://a.example.net/x)";
  // A null optional field counts as absent and does not cost the item its place.
  with_body["summary"] = nullptr;
  items.push_back(with_body);
  // An element of the wrong type is passed over without refusing the list.
  items.push_back("not an object");
  for (int i = 0; i < 20; ++i) items.push_back(news_item("more" + std::to_string(i)));
  const json doc = {{"locale", "en"}, {"items", items}};
  auto parsed = parse_module_operation(ModuleOperation::news, doc.dump(), std::string("en"));
  ASSERT_TRUE(parsed);
  const auto& page = std::get<NewsPage>(*parsed);
  std::vector<std::string> ids;
  for (const auto& item : page.items) ids.push_back(item.id);
  // Only the first 20 elements are examined.
  std::vector<std::string> expected{"ok", "http", "body"};
  // Eight elements stand before the "more" items, and dropped ones count towards the 20 examined,
  // so 20 - 8 = 12 of them are reached: more0 to more11.
  for (int i = 0; i < 12; ++i) expected.push_back("more" + std::to_string(i));
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(page.items[1].url, std::nullopt);
  EXPECT_TRUE(page.items[0].body.empty());
  // The link inside the body text is collected; the http address is not, as it was removed from
  // its item.
  EXPECT_EQ(served_links(*parsed), std::vector<std::string>{"https://a.example.net/x"});

  // Faults in the envelope refuse the whole answer: no locale, a locale too short, items that are
  // not an array, text that breaks off, and a top level that is not an object. For notices, a
  // missing locale is tolerated.
  EXPECT_FALSE(parse_module_operation(ModuleOperation::news, R"({"items":[]})", std::nullopt));
  EXPECT_FALSE(parse_module_operation(ModuleOperation::news, R"({"locale":"e","items":[]})", std::nullopt));
  EXPECT_FALSE(parse_module_operation(ModuleOperation::news, R"({"locale":"en","items":{}})", std::nullopt));
  EXPECT_FALSE(parse_module_operation(ModuleOperation::news, R"({"locale":"en","items":[)", std::nullopt));
  EXPECT_FALSE(parse_module_operation(ModuleOperation::news, "[]", std::nullopt));
}

TEST(ContentParse, PatchNotesAndGameVersion) {
  json note = {{"id", "p1"},
               {"version", "1.4.2"},
               {"title", "Fixes"},
               {"body", "- one\n- two"},
               {"publishedAt", "2026-03-01T10:00:00Z"},
               {"url", "https://notes.example.net/p1"}};
  // Patch notes need a body, while a news item without one is kept.
  json no_body = note;
  no_body["id"] = "p2";
  no_body.erase("body");
  json long_version = note;
  long_version["id"] = "p3";
  long_version["version"] = std::string(33, '1');
  // Three notes go in and one comes out: p2 has no body, and p3's version is 33 characters long.
  const json doc = {{"locale", "en"}, {"items", {note, no_body, long_version}}};
  auto parsed = parse_module_operation(ModuleOperation::patch_notes, doc.dump(), std::string("en"));
  ASSERT_TRUE(parsed);
  const auto& page = std::get<PatchNotesPage>(*parsed);
  ASSERT_EQ(page.items.size(), 1u);
  // The two list lines form one block, so the size counts blocks and not lines.
  EXPECT_EQ(page.items[0].body.size(), 1u);
  EXPECT_EQ(served_links(*parsed), std::vector<std::string>{"https://notes.example.net/p1"});

  EXPECT_FALSE(parse_module_operation(ModuleOperation::game_version, R"({"version":5})", std::nullopt));
  // The length that costs a patch note its place refuses the whole answer here, since the version
  // is its one required field.
  EXPECT_FALSE(parse_module_operation(ModuleOperation::game_version,
                                      R"({"version":")" + std::string(33, '1') + "\"}", std::nullopt));
  auto version =
      parse_module_operation(ModuleOperation::game_version,
                             R"({"version":"1.0","releasedAt":"soon","patchNoteId":"a b"})", std::nullopt);
  ASSERT_TRUE(version);
  // The optional fields are dropped one by one: "soon" is not a time and "a b" has a space in it,
  // but the version is still good.
  EXPECT_EQ(std::get<GameVersion>(*version), (GameVersion{"1.0", std::nullopt, std::nullopt}));
}

// An optional field without a value is left out of the content object, as releasedAt is here,
// while an answer with no content at all writes it as null.
TEST(ContentParse, AnswerJson) {
  ModuleAnswer answer{ModuleStatus::ok, true, GameVersion{"1.4.2", std::nullopt, "p-1"}};
  EXPECT_EQ(
      module_answer_json(answer),
      fw::Json::parse(R"({"status":"ok","stale":true,"content":{"version":"1.4.2","patchNoteId":"p-1"}})"));
  EXPECT_EQ(module_answer_json(ModuleAnswer{ModuleStatus::not_configured, false, std::nullopt}),
            fw::Json::parse(R"({"status":"notConfigured","stale":false,"content":null})"));
}

}  // namespace
}  // namespace qlm::game_modules
