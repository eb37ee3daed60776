/*
 * Checks the request layer of the game modules against a scripted fake: which base URLs are
 * accepted, when two URLs share an origin, and how a reply's status and headers become either a
 * response or a FetchFailure. The Sending fixture scripts one reply and then sends one request, so
 * each expectation pairs a single reply with its outcome. The buffered and the streaming form go
 * through the same kinds of reply, because both must reach the same verdict from the head alone.
 */
#include <gtest/gtest.h>

#include "fakes/module_service.hpp"
#include "game_modules/module_requests.hpp"
#include "module_support.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using Kind = FetchFailure::Kind;

// A base must be an https URL without user info, query or fragment. Loopback gets no exemption
// from https, but an explicit port and a loopback host are fine once the scheme is right.
TEST(ModuleRequests, AcceptableBases) {
  EXPECT_FALSE(module_base_acceptable("http://127.0.0.1:8080/overlay"));
  EXPECT_FALSE(module_base_acceptable("https://h.example/v1?x=1"));
  EXPECT_FALSE(module_base_acceptable("https://h.example/v1#f"));
  EXPECT_FALSE(module_base_acceptable("https://user@h.example/v1"));
  EXPECT_FALSE(module_base_acceptable("not a url"));
  EXPECT_TRUE(module_base_acceptable("https://h.example:8443/launcher/v1"));
  EXPECT_TRUE(module_base_acceptable("https://127.0.0.1:8443/launcher/v1"));
}

// Origins compare scheme, host without regard to case, and effective port, so a missing port on
// https equals 443. Text that does not parse has no origin, which is why "garbage" does not even
// match itself.
TEST(ModuleRequests, Origins) {
  EXPECT_TRUE(same_module_origin("https://h.example:443/a", "https://h.example/b"));
  EXPECT_TRUE(same_module_origin("https://H.Example/a", "https://h.example/b"));
  EXPECT_FALSE(same_module_origin("http://h.example/a", "https://h.example/a"));
  EXPECT_FALSE(same_module_origin("https://h.example:8443/a", "https://h.example/a"));
  // The host is compared as a whole: a name that merely starts with the expected host is a
  // different origin.
  EXPECT_FALSE(same_module_origin("https://h.example.evil.net/a", "https://h.example/a"));
  EXPECT_FALSE(same_module_origin("garbage", "garbage"));
  EXPECT_EQ(url_origin("https://h.example/x"), (UrlOrigin{"https", "h.example", 443}));
  EXPECT_EQ(url_origin("http://h.example:81/x"), (UrlOrigin{"http", "h.example", 81}));
}

// The constructor body sets the CA bundle before any test sends, since the clients read it only
// when they are first built.
struct Sending : ::testing::Test {
  Sending() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  const std::string route = ModuleServiceFake::path("/overlay/stable/files/abc");
  // Carries no Range header, so a Range seen by the fake was added by the function under test.
  platform::HttpRequest request() {
    platform::HttpRequest r;
    r.url = fake.news_base() + "/overlay/stable/files/abc";
    r.headers.push_back({"Cache-Control", "no-cache"});
    r.headers.push_back(bearer_header(
        ModuleCredential{platform::SecretText(std::string_view("token-1234567890ab")), "acc", 1}));
    return r;
  }
  std::expected<platform::HttpResponse, FetchFailure> send(FakeReply reply,
                                                           std::optional<ByteRange> range = {},
                                                           bool module = true) {
    fake.script("GET", route, std::move(reply));
    return send_module_request(request(), range, module);
  }
  // The body is 100 bytes whatever content_range says; only the header varies between cases.
  static FakeReply partial(const std::string& content_range) {
    FakeReply r = FakeReply::json(206, std::string(100, 'x'));
    r.content_type = "application/octet-stream";
    r.headers.emplace_back("Content-Range", content_range);
    return r;
  }
};

TEST_F(Sending, TheBearerGoesWithTheRequest) {
  auto sent = send(FakeReply::json(200, "body"));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->body, "body");
  const auto got = fake.requests_to("GET", route);
  EXPECT_EQ(got[0].header("Authorization"), "Bearer token-1234567890ab");
  EXPECT_EQ(got[0].header("Range"), std::nullopt);
}

// A 206 passes when its range starts exactly where asked, ends no later than asked and fits within
// the stated total. The total may be "*", and a shorter range such as 100-150 is accepted, so a
// caller must look at what actually arrived.
TEST_F(Sending, RangesAreCheckedAsAsked) {
  const ByteRange mid{100, 199};
  auto exact = send(partial("bytes 100-199/5000"), mid);
  EXPECT_TRUE(exact);
  EXPECT_EQ(fake.requests_to("GET", route).back().header("Range"), "bytes=100-199");
  EXPECT_TRUE(send(partial("bytes 100-199/*"), mid));
  EXPECT_TRUE(send(partial("bytes 100-150/5000"), mid));
  EXPECT_EQ(send(partial("bytes 0-199/5000"), mid).error().kind, Kind::range_ignored);
  EXPECT_EQ(send(partial("bytes 100-200/5000"), mid).error().kind, Kind::range_ignored);
  // A total of 199 bytes has 198 as its last offset, so a range ending at 199 contradicts itself.
  EXPECT_EQ(send(partial("bytes 100-199/199"), mid).error().kind, Kind::range_ignored);
  EXPECT_EQ(send(partial("items 100-199/5000"), mid).error().kind, Kind::range_ignored);
  EXPECT_EQ(send(FakeReply::json(206, "x"), mid).error().kind, Kind::range_ignored);
  // A 200 carries the body from byte 0. For a range starting at 100 those bytes would land at the
  // wrong offset, so it fails with status 200; for 0-99 the start agrees and it is accepted.
  EXPECT_EQ(send(FakeReply::json(200, "whole"), mid).error(), (FetchFailure{Kind::http_status, 200}));
  EXPECT_TRUE(send(FakeReply::json(200, "whole"), ByteRange{0, 99}));
  EXPECT_EQ(send(FakeReply::json(416, ""), mid).error(), (FetchFailure{Kind::http_status, 416}));
}

// The third member of the failure is true only when the refusal's code is MODULE_SESSION_REQUIRED;
// other codes stay a module_refusal without it.
TEST_F(Sending, RefusalsAndWaits) {
  auto refusal = send(FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})"));
  EXPECT_EQ(refusal.error(), (FetchFailure{Kind::module_refusal, 403, true}));
  EXPECT_EQ(send(FakeReply::json(403, R"({"code":"NOT_FRIENDS"})")).error(),
            (FetchFailure{Kind::module_refusal, 403}));
  // Only the first 4096 bytes are read for the code.
  const std::string padded = R"({"code":"MODULE_SESSION_REQUIRED","pad":")" + std::string(5000, 'p') + "\"}";
  // The code stands at the very start, yet the cut at 4096 bytes leaves incomplete JSON, so the
  // refusal is reported without the flag.
  EXPECT_EQ(send(FakeReply::json(403, padded)).error(), (FetchFailure{Kind::module_refusal, 403}));
  // With module false the body of a 403 is not interpreted, and the failure is a plain
  // http_status.
  EXPECT_EQ(send(FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})"), {}, false).error(),
            (FetchFailure{Kind::http_status, 403}));

  auto wait = [&](std::optional<std::string> header) {
    FakeReply r = FakeReply::json(429, "");
    if (header) r.headers.emplace_back("Retry-After", *header);
    auto sent = send(r);
    EXPECT_EQ(sent.error().kind, Kind::rate_limited);
    return sent.error().wait_secs;
  };
  // The wait is clamped to 1 through 3600 seconds. A missing header or the date form, which is not
  // a number of seconds, gives 60.
  EXPECT_EQ(wait("0"), 1u);
  EXPECT_EQ(wait("7200"), 3600u);
  EXPECT_EQ(wait("30"), 30u);
  EXPECT_EQ(wait("Wed, 21 Oct 2026 07:28:00 GMT"), 60u);
  EXPECT_EQ(wait(std::nullopt), 60u);

  FakeReply moved = FakeReply::json(301, "");
  moved.headers.emplace_back("Location", "https://elsewhere.example/");
  // A redirect is reported as a failure with its own status and is not followed.
  EXPECT_EQ(send(moved).error(), (FetchFailure{Kind::http_status, 301}));
  // Four 403 replies, five 429 replies and one 301 make ten: each send is one request, with no
  // automatic retry after a refusal or a rate limit.
  EXPECT_EQ(fake.count("GET", route), 10u);
}

TEST_F(Sending, TheStreamFormJudgesTheHeadAlike) {
  auto open = [&](FakeReply reply, std::optional<ByteRange> range = {}, bool module = true) {
    fake.script("GET", route, std::move(reply));
    return open_module_request(request(), range, module);
  };
  // Ends on a read error as well as on end of body, so the callers compare the full text to catch
  // a stream that broke off early.
  auto body_of = [](platform::HttpStream& stream) {
    std::string out;
    std::uint8_t buffer[1000];
    for (;;) {
      auto n = stream.read(buffer);
      if (!n || *n == 0) return out;
      out.append(reinterpret_cast<const char*>(buffer), *n);
    }
  };
  // With a buffer of 1000 bytes this takes at least 70 reads, so the body has to survive being
  // delivered in pieces.
  auto whole = open(FakeReply::json(200, std::string(70'000, 'w')));
  ASSERT_TRUE(whole);
  EXPECT_EQ(body_of(**whole), std::string(70'000, 'w'));
  auto part = open(partial("bytes 100-199/5000"), ByteRange{100, 199});
  ASSERT_TRUE(part);
  EXPECT_EQ(fake.requests_to("GET", route).back().header("Range"), "bytes=100-199");
  EXPECT_EQ(fake.requests_to("GET", route).back().header("Authorization"), "Bearer token-1234567890ab");
  EXPECT_EQ(body_of(**part), std::string(100, 'x'));
  EXPECT_EQ(open(partial("bytes 0-199/5000"), ByteRange{100, 199}).error().kind, Kind::range_ignored);
  // A bad head makes the open itself fail, so the caller gets the failure and no stream to read.
  EXPECT_EQ(open(FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})")).error(),
            (FetchFailure{Kind::module_refusal, 403, true}));
  EXPECT_EQ(open(FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})"), {}, false).error(),
            (FetchFailure{Kind::http_status, 403}));
  FakeReply limited = FakeReply::json(429, "");
  limited.headers.emplace_back("Retry-After", "12");
  EXPECT_EQ(open(limited).error().wait_secs, 12u);
  EXPECT_EQ(open(FakeReply::json(404, "")).error(), (FetchFailure{Kind::http_status, 404}));
}

TEST_F(Sending, NoAnswerIsNotSent) {
  platform::HttpRequest r = request();
  {
    // The second fake lives only for this block. Its URL is copied out first, so the request then
    // goes to a port where nobody answers and ends as not_sent instead of an HTTP status.
    ModuleServiceFake gone;
    r.url = gone.news_base() + "/x";
  }
  EXPECT_EQ(send_module_request(r, {}, true).error().kind, Kind::not_sent);
}

}  // namespace
}  // namespace qlm::game_modules
