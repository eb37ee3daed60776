// Streamed replies over real TLS to the loopback fake: bodies read piece by piece, a reader that
// holds the transfer back, dropped and stalled bodies, and the judgement of range replies.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fakes/fake_service.hpp"
#include "fakes/test_certificates.hpp"
#include "platform/http/http_client.hpp"
#include "platform/http/http_range.hpp"
#include "support/wine.hpp"

namespace qlm::platform {
namespace {

using fakes::FakeReply;
using fakes::FakeService;

char byte_at(std::uint64_t i) { return static_cast<char>((i * 7 + i / 251) & 0xFF); }

// A body of `length` bytes whose producer counts what it handed out; drops after `drop_after`.
FakeReply pattern_reply(std::uint64_t length, std::shared_ptr<std::atomic<std::uint64_t>> produced = nullptr,
                        std::uint64_t drop_after = UINT64_MAX, std::chrono::milliseconds stall_at_half = {}) {
  FakeReply reply;
  reply.content_type = "application/octet-stream";
  reply.stream = FakeReply::Stream{
      length, [=](std::uint64_t offset, char* out, std::size_t size) -> std::size_t {
        if (offset >= drop_after) return 0;
        if (stall_at_half.count() > 0 && offset >= length / 2 && offset < length / 2 + size) {
          std::this_thread::sleep_for(stall_at_half);
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, drop_after - offset));
        for (std::size_t i = 0; i < n; ++i) out[i] = byte_at(offset + i);
        if (produced) *produced += n;
        return n;
      }};
  return reply;
}

std::shared_ptr<HttpClient> client(bool trust = true,
                                   std::chrono::milliseconds read_timeout = std::chrono::milliseconds(1000)) {
  HttpClientOptions options;
  options.user_agent = "QUILLMOR-Launcher/0.0.68";
  if (trust) options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  options.read_timeout = read_timeout;
  return *HttpClient::create(std::move(options));
}

// Reads the whole body in pieces of `piece` bytes.
std::expected<std::string, HttpError> drain(HttpStream& stream, std::size_t piece) {
  std::string out;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    auto n = stream.read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

TEST(HttpStream, ReadsALargeBodyPieceByPiece) {
  FakeService service;
  constexpr std::uint64_t kLength = 5 * 1024 * 1024 + 17;
  service.script("GET", "/files/a", pattern_reply(kLength));
  service.script("GET", "/files/a", pattern_reply(kLength));
  auto http = client();
  for (std::size_t piece : {std::size_t{1000}, std::size_t{1 << 20}}) {
    auto stream = http->open(
        {HttpMethod::Get, service.base_url() + "/files/a", {{"Range", "bytes=0-99"}}, std::nullopt});
    ASSERT_TRUE(stream) << stream.error().message;
    EXPECT_EQ((*stream)->head().status, 200);
    EXPECT_EQ((*stream)->head().header("Content-Length").value_or(""), std::to_string(kLength));
    auto body = drain(**stream, piece);
    ASSERT_TRUE(body) << body.error().message;
    ASSERT_EQ(body->size(), kLength);
    for (std::uint64_t i = 0; i < kLength; i += 4093) ASSERT_EQ((*body)[i], byte_at(i)) << i;
    // Reading past the end stays at the end.
    std::uint8_t extra[4];
    EXPECT_EQ((*stream)->read(extra).value_or(99), 0u);
  }
  EXPECT_EQ(service.requests()[0].header("Range").value_or(""), "bytes=0-99");
}

TEST(HttpStream, AReaderThatStopsHoldsTheTransferBack) {
  FakeService service;
  auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
  constexpr std::uint64_t kLength = 256ull * 1024 * 1024;
  service.script("GET", "/big", pattern_reply(kLength, produced));
  auto http = client(true, std::chrono::milliseconds(500));
  auto stream = http->open({HttpMethod::Get, service.base_url() + "/big", {}, std::nullopt});
  ASSERT_TRUE(stream) << stream.error().message;
  std::vector<std::uint8_t> buffer(16384);
  ASSERT_TRUE((*stream)->read(buffer));
  // Longer than the read timeout: time away from reading is not an idle transfer.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_LT(produced->load(), 32ull * 1024 * 1024) << "the body was buffered instead of held back";
  auto more = (*stream)->read(buffer);
  ASSERT_TRUE(more) << more.error().message;
  EXPECT_GT(*more, 0u);
}

TEST(HttpStream, ADroppedOrStalledBodyIsAReadFailure) {
  FakeService service;
  service.script("GET", "/drop", pattern_reply(1'000'000, nullptr, 300'000));
  service.script("GET", "/stall",
                 pattern_reply(1'000'000, nullptr, UINT64_MAX, std::chrono::milliseconds(4000)));
  // The idle limit well above a loaded machine's answer time, the stall well above the limit.
  auto http = client(true, std::chrono::milliseconds(1500));
  for (const char* path : {"/drop", "/stall"}) {
    auto stream = http->open({HttpMethod::Get, service.base_url() + path, {}, std::nullopt});
    ASSERT_TRUE(stream) << path << ": " << stream.error().message;
    auto body = drain(**stream, 65536);
    ASSERT_FALSE(body) << path;
    EXPECT_EQ(body.error().kind, HttpFailureKind::BodyRead) << path;
  }
}

// A reader that is asked to stop (a pause) is let go within a moment while the sender stalls,
// long before the idle limit; a stop asked while bytes flow changes nothing.
TEST(HttpStream, AStopAskedDuringAStallEndsTheReadAtOnce) {
  FakeService service;
  service.script("GET", "/stall",
                 pattern_reply(1'000'000, nullptr, UINT64_MAX, std::chrono::milliseconds(4000)));
  auto http = client(true, std::chrono::milliseconds(30'000));
  auto stream = http->open({HttpMethod::Get, service.base_url() + "/stall", {}, std::nullopt});
  ASSERT_TRUE(stream) << stream.error().message;
  std::vector<std::uint8_t> buffer(65536);
  std::uint64_t got = 0;
  std::optional<std::chrono::steady_clock::time_point> asked;
  const auto stop = [&] {
    if (got < 500'000) return false;
    if (!asked) asked = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    return std::chrono::steady_clock::now() >= *asked;
  };
  std::expected<std::size_t, HttpError> n = 0;
  while ((n = (*stream)->read(buffer, stop)) && *n > 0) got += *n;
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().kind, HttpFailureKind::BodyRead);
  EXPECT_LT(got, 1'000'000u);
  ASSERT_TRUE(asked);
  EXPECT_LT(std::chrono::steady_clock::now() - *asked, std::chrono::seconds(2)) << "the stall lasts 4 s";
}

// Reads a body of 70,000 bytes whose sender stops after 10,000 until the reader has had those
// (or 15 s have passed): what arrived before the stall must be the reader's at once, however large
// its buffer, so a download shows it as progress and keeps it in its part file when it is paused
// during the stall.
void expect_bytes_before_a_stall_read_at_once(bool chunked) {
  constexpr std::uint64_t kLength = 70'000, kBefore = 10'000;
  struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool stalled = false;
    bool resumed = false;  // the sender went on
  };
  auto hold = std::make_shared<Hold>();
  FakeService service;
  FakeReply reply;
  reply.content_type = "application/octet-stream";
  reply.chunked = chunked;
  reply.stream = FakeReply::Stream{
      kLength, [=](std::uint64_t offset, char* out, std::size_t size) -> std::size_t {
        if (offset >= kLength) return 0;
        if (offset >= kBefore) {
          std::unique_lock held(hold->lock);
          if (!hold->stalled) {
            hold->stalled = true;
            hold->changed.wait_for(held, std::chrono::seconds(15), [&] { return hold->released; });
            hold->resumed = true;
          }
        }
        std::uint64_t n = std::min<std::uint64_t>(size, kLength - offset);
        if (offset < kBefore) n = std::min(n, kBefore - offset);  // up to the stall first
        for (std::uint64_t i = 0; i < n; ++i) out[i] = byte_at(offset + i);
        return static_cast<std::size_t>(n);
      }};
  service.script("GET", "/stall", reply);
  auto http = client(true, std::chrono::milliseconds(30'000));
  auto stream = http->open({HttpMethod::Get, service.base_url() + "/stall", {}, std::nullopt});
  ASSERT_TRUE(stream) << stream.error().message;
  std::vector<std::uint8_t> buffer(1 << 20);
  std::string got;
  while (got.size() < kBefore) {
    auto n = (*stream)->read(buffer);
    ASSERT_TRUE(n) << n.error().message;
    ASSERT_GT(*n, 0u);
    got.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  bool resumed = false;
  {
    std::lock_guard held(hold->lock);
    resumed = hold->resumed;
    hold->released = true;
  }
  hold->changed.notify_all();
  EXPECT_FALSE(resumed) << "the first bytes came only once the sender went on";
  EXPECT_EQ(got.size(), kBefore) << "the read waited for the bytes the sender held back";
  auto rest = drain(**stream, buffer.size());
  ASSERT_TRUE(rest) << rest.error().message;
  got += *rest;
  ASSERT_EQ(got.size(), kLength);
  for (std::uint64_t i = 0; i < kLength; ++i) ASSERT_EQ(got[i], byte_at(i)) << i;
}

TEST(HttpStream, BytesThatArrivedBeforeAStallAreReadAtOnce) {
  expect_bytes_before_a_stall_read_at_once(false);
}

TEST(HttpStream, BytesOfAChunkedBodyThatArrivedBeforeAStallAreReadAtOnce) {
  if (test::under_wine()) {
    // Measured: the read that takes a chunk's last bytes ends only once the next chunk's size
    // line has come, inside WinHTTP itself (the stalled row waits out the sender's 15 s).
    GTEST_SKIP() << "Wine's WinHTTP holds a chunk's last bytes until the next chunk begins";
  }
  expect_bytes_before_a_stall_read_at_once(true);
}

// A server that takes its time over the first byte: a stop asked meanwhile ends the wait for the
// head at once (a pause of a download), and without a stop the read limit ends it, in `open` and
// in `send` alike.
TEST(HttpStream, TheWaitForAReplyHeadEndsAtAStopOrTheReadLimit) {
  FakeService service;
  FakeReply slow = FakeReply::json(200, "{}");
  slow.delay = std::chrono::milliseconds(4000);
  for (int i = 0; i < 3; ++i) service.script("GET", "/slow", slow);
  using std::chrono::steady_clock;

  auto patient = client(true, std::chrono::milliseconds(30'000));
  const auto stop_at = steady_clock::now() + std::chrono::milliseconds(300);
  auto stopped = patient->open({HttpMethod::Get, service.base_url() + "/slow", {}, std::nullopt},
                               [&] { return steady_clock::now() >= stop_at; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, HttpFailureKind::Network);
  EXPECT_LT(steady_clock::now() - stop_at, std::chrono::seconds(2)) << "the server answers after 4 s";

  auto hasty = client(true, std::chrono::milliseconds(1000));
  const auto began = steady_clock::now();
  auto opened = hasty->open({HttpMethod::Get, service.base_url() + "/slow", {}, std::nullopt});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, HttpFailureKind::Network);
  auto sent = hasty->send({HttpMethod::Get, service.base_url() + "/slow", {}, std::nullopt});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind, HttpFailureKind::Network);
  EXPECT_LT(steady_clock::now() - began, std::chrono::milliseconds(3500))
      << "two waits of a 1 s limit; the server answers after 4 s";
}

TEST(HttpStream, RedirectsAreAnsweredNotFollowedAndTlsIsChecked) {
  FakeService service;
  FakeReply redirect = FakeReply::json(302, "");
  redirect.headers = {{"Location", service.base_url() + "/elsewhere"}};
  service.script("GET", "/moved", redirect);
  auto stream = client()->open({HttpMethod::Get, service.base_url() + "/moved", {}, std::nullopt});
  ASSERT_TRUE(stream) << stream.error().message;
  EXPECT_EQ((*stream)->head().status, 302);
  EXPECT_EQ(service.count("GET", "/elsewhere"), 0u);

  auto untrusted = client(false)->open({HttpMethod::Get, service.base_url() + "/moved", {}, std::nullopt});
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, HttpFailureKind::Network);

  FakeService plain(FakeService::Scheme::Http);
  auto refused = client()->open({HttpMethod::Get, plain.base_url() + "/x", {}, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, HttpFailureKind::Network);
}

TEST(HttpRange, ContentRangeAndRangeReplies) {
  EXPECT_EQ(range_header_value({5, 1048575}), "bytes=5-1048575");
  struct Parse {
    const char* text;
    bool ok;
    std::uint64_t first, last;
    std::optional<std::uint64_t> total;
  };
  const Parse parses[] = {
      {"bytes 0-9/10", true, 0, 9, 10},
      {"bytes 5-9/*", true, 5, 9, std::nullopt},
      {"bytes 9-5/10", false, 0, 0, {}},
      {"bytes -5/10", false, 0, 0, {}},
      {"bytes 0-9/", false, 0, 0, {}},
      {"items 0-9/10", false, 0, 0, {}},
      {"bytes 0-9", false, 0, 0, {}},
      {"bytes +1-9/10", false, 0, 0, {}},
      {"bytes 0-99999999999999999999/*", false, 0, 0, {}},
  };
  for (const auto& p : parses) {
    auto parsed = parse_content_range(p.text);
    ASSERT_EQ(parsed.has_value(), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(parsed->first, p.first);
      EXPECT_EQ(parsed->last, p.last);
      EXPECT_EQ(parsed->total, p.total);
    }
  }
  struct Judge {
    long status;
    std::optional<std::string_view> range;
    ByteRange asked;
    RangeReply expected;
  };
  const Judge judges[] = {
      {206, "bytes 100-199/1000", {100, 199}, RangeReply::Partial},
      {206, "bytes 100-150/*", {100, 199}, RangeReply::Partial},
      {206, "bytes 100-199/199", {100, 199}, RangeReply::BadRange},
      {206, "bytes 99-199/1000", {100, 199}, RangeReply::BadRange},
      {206, "bytes 100-200/1000", {100, 199}, RangeReply::BadRange},
      {206, std::nullopt, {100, 199}, RangeReply::BadRange},
      {200, std::nullopt, {0, 199}, RangeReply::Whole},
      {200, std::nullopt, {100, 199}, RangeReply::Other},
      {416, std::nullopt, {100, 199}, RangeReply::Other},
  };
  for (const auto& j : judges) {
    EXPECT_EQ(classify_range_reply(j.status, j.range, j.asked), j.expected)
        << j.status << " " << j.range.value_or("-");
  }
}

}  // namespace
}  // namespace qlm::platform
