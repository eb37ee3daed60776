// The download engine against the TLS content host: whole-file and block transfers, resume, the
// byte limit, digests, links on the way, the throttle and the stop flag.
#include <gtest/gtest.h>

#include <thread>

#include "files/download_fixture.hpp"
#include "files/staging_registry.hpp"
#include "support/links.hpp"

namespace qlm::files {
namespace {

namespace fs = std::filesystem;
using fakes::ContentHost;
using Fault = ContentHost::Fault;
using Kind = DownloadError::Kind;
using Range = ContentHost::Range;

// gtest builds a new fixture object for each test, so the control and the counters start fresh
// there. Within one test they carry over from call to call, and a test that measures a second
// fetch sets the counters back to zero first.
class VerifiedDownload : public ::testing::Test, protected test::DownloadBench {
 protected:
  DownloadControl control;
  std::uint64_t progressed = 0, fetched = 0;
  // progressed takes every reported byte and fetched only those that came over the network, so the
  // difference between them is what was reused from disk.
  ProgressSink sink = [this](std::uint64_t n, ProgressOrigin origin) {
    progressed += n;
    if (origin == ProgressOrigin::fetched) fetched += n;
  };

  std::expected<DownloadedFile, DownloadError> fetch(const WantedFile& file) {
    return download_game_file(source, game, file, target(file), control, sink);
  }
};

TEST_F(VerifiedDownload, FetchesVerifiesAndStagesAsQlmnew) {
  const std::string bytes = test::pattern(700'001);
  const auto file = plan("Morrow/Content/Paks/extra.pak", bytes);
  auto done = fetch(file);
  ASSERT_TRUE(done) << download_error_text(done.error());
  EXPECT_EQ(done->sha256, file.sha256);
  EXPECT_EQ(done->size, bytes.size());
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
  EXPECT_FALSE(fs::exists(part(file)));
  // The engine stops at the staged copy and leaves the target alone. Putting the file in place is
  // a separate step.
  EXPECT_FALSE(fs::exists(target(file)));
  EXPECT_EQ(progressed, bytes.size());
  // nullopt stands for a request without a range, so this expects exactly one whole-file GET.
  EXPECT_EQ(host.ranges_asked(file.sha256), (std::vector<std::optional<Range>>{std::nullopt}));
  // After success the finished copy stays in the registry and the part's name does not. The
  // registry is how a later call tells this run's staging files from those of another run.
  EXPECT_TRUE(is_remembered_staging_file(fresh(file)));
  EXPECT_FALSE(is_remembered_staging_file(part(file)));

  // A second call finds the finished copy and asks for nothing: nothing of it was fetched.
  progressed = fetched = 0;
  ASSERT_TRUE(fetch(file));
  // Reused bytes are reported too, so a progress total still reaches the full size when nothing is
  // transferred.
  EXPECT_EQ(progressed, bytes.size());
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(host.ranges_asked(file.sha256).size(), 1u);
}

// With no bytes to receive, the staged file is created directly and the host is never asked.
TEST_F(VerifiedDownload, AnEmptyFileNeedsNoRequest) {
  const auto file = plan("Morrow/empty.ini", "");
  ASSERT_TRUE(fetch(file));
  EXPECT_TRUE(fs::exists(fresh(file)));
  EXPECT_EQ(fs::file_size(fresh(file)), 0u);
  EXPECT_TRUE(host.ranges_asked(file.sha256).empty());
}

TEST_F(VerifiedDownload, ResumesAfterTheConnectionDropsWithARangeFromTheKeptLength) {
  const std::string bytes = test::pattern(2'000'000, 2);
  const auto file = plan("Morrow/Content/Paks/a.pak", bytes);
  host.fault(file.sha256, ContentHost::drop_after(700'000));
  auto first = fetch(file);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, Kind::Network);
  ASSERT_TRUE(fs::exists(part(file)));
  const auto kept = fs::file_size(part(file));
  // The bounds are loose because bytes still in flight when the connection drops may be lost. The
  // resume offset is therefore read from the disk and not taken as 700'000.
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 700'000u);
  EXPECT_FALSE(fs::exists(target(file)));

  progressed = fetched = 0;
  auto second = fetch(file);
  ASSERT_TRUE(second) << download_error_text(second.error());
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
  const auto asked = host.ranges_asked(file.sha256);
  ASSERT_EQ(asked.size(), 2u);
  // Both ends of a range are inclusive: if 700'000 bytes were kept, the second request asks for
  // 700'000 to 1'999'999.
  EXPECT_EQ(asked[1], (Range{kept, bytes.size() - 1}));
  // The kept bytes count toward the file, but only the rest moved in this call.
  EXPECT_EQ(progressed, bytes.size());
  EXPECT_EQ(fetched, bytes.size() - kept);
}

TEST_F(VerifiedDownload, TooManyBytesAndChangedFilesDeleteThePart) {
  const std::string bytes = test::pattern(300'000, 3);
  const auto file = plan("Morrow/b.pak", bytes);
  struct Case {
    Fault fault;
    Kind expected;
  };
  // One byte over the planned 300'000 is enough for TooLarge. Changed content of the right length
  // shows only in the digest. Neither result can be resumed from, so the part is deleted and each
  // following fetch starts from nothing.
  const Case cases[] = {
      {ContentHost::extra_bytes(1), Kind::TooLarge},
      {ContentHost::changed(), Kind::HashMismatch},
  };
  for (const auto& c : cases) {
    host.fault(file.sha256, c.fault);
    auto failed = fetch(file);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, c.expected);
    EXPECT_FALSE(fs::exists(part(file)));
    EXPECT_FALSE(fs::exists(fresh(file)));
    EXPECT_FALSE(is_remembered_staging_file(part(file)));
  }
  // No fault is set before this call and it succeeds, so the host's last fault does not outlive
  // the request it was set for.
  ASSERT_TRUE(fetch(file));
}

TEST_F(VerifiedDownload, RangeRepliesThatDoNotFitAreStatusFailuresAndKeepThePart) {
  const std::string bytes = test::pattern(900'000, 4);
  const auto file = plan("Morrow/c.pak", bytes);
  host.fault(file.sha256, ContentHost::drop_after(200'000));
  // Leaves a part behind, so the requests in the cases below are resumes that carry a range.
  ASSERT_FALSE(fetch(file));
  const auto kept = fs::file_size(part(file));
  struct Case {
    Fault fault;
    Kind kind;
    std::uint16_t status;
  };
  // A 200 is refused here although it is a good reply to a plain request: its body starts at byte
  // 0 and cannot be appended to the part. Status 0 marks the case whose status is not compared,
  // since it fails in the transfer and not by its status.
  const Case cases[] = {
      {ContentHost::whole_for_range(), Kind::Status, 200},
      {ContentHost::wrong_content_range(), Kind::Status, 206},
      {ContentHost::redirect(), Kind::Status, 302},
      {ContentHost::status(404), Kind::Status, 404},
      {ContentHost::status(429, "7"), Kind::RateLimited, 429},
      {ContentHost::declare_longer(10), Kind::Network, 0},
  };
  for (const auto& c : cases) {
    host.fault(file.sha256, c.fault);
    auto failed = fetch(file);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, c.kind) << c.status;
    if (c.status != 0) {
      EXPECT_EQ(failed.error().status, c.status);
    }
    if (c.kind == Kind::RateLimited) {
      EXPECT_EQ(failed.error().retry_after_secs, 7u);
    }
    // At least, not equal: a case that delivers body bytes before it fails may add to the part.
    // What must not happen is that a refused reply shortens or deletes it.
    EXPECT_GE(fs::file_size(part(file)), kept);
  }
  ASSERT_TRUE(fetch(file));
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
}

TEST_F(VerifiedDownload, ATlsFailureIsANetworkFailure) {
  const auto file = plan("Morrow/d.pak", test::pattern(1000));
  // The false argument gives a client that does not accept the host's certificate, so no stream is
  // opened. HttpFileSource reports that as Transport, and the engine turns it into Network.
  test::HttpFileSource untrusting(test::test_http_client(false), host.url_prefix());
  auto failed = download_game_file(untrusting, game, file, target(file), control, sink);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::Network);
}

TEST_F(VerifiedDownload, StagingFilesOfAnotherRunAreNotTakenOnTrust) {
  const std::string bytes = test::pattern(400'000, 5);
  const auto file = plan("Morrow/e.pak", bytes);
  // A partial file this run did not write: not resumed (its bytes cannot be checked before the end).
  test::put_file(part(file), bytes.substr(0, 1000) + "garbage");
  // A finished copy of the right size that does not verify: deleted, not used.
  test::put_file(fresh(file), test::pattern(400'000, 6));
  ASSERT_TRUE(fetch(file));
  // A resume would have asked for a range from 1007, the length of the planted part. The single
  // request without a range shows that the part was dropped.
  EXPECT_EQ(host.ranges_asked(file.sha256), (std::vector<std::optional<Range>>{std::nullopt}));
  EXPECT_EQ(test::read_file(fresh(file)), bytes);

  // A finished copy left by an earlier run that does verify is the file: nothing is fetched again.
  forget_staging_file(fresh(file));
  ASSERT_TRUE(fetch(file));
  // The count is still the one request of the first fetch, so the forgotten copy was accepted by
  // its digest alone.
  EXPECT_EQ(host.ranges_asked(file.sha256).size(), 1u);
}

TEST_F(VerifiedDownload, APartLongerThanTheFileStartsOver) {
  const std::string bytes = test::pattern(50'000, 7);
  const auto file = plan("Morrow/f.pak", bytes);
  test::put_file(part(file), test::pattern(60'000, 8));
  // Without this entry the part would be passed over as another run's file, and its length of
  // 60'000 against the planned 50'000 would not be what is tested.
  remember_staging_file(part(file));
  ASSERT_TRUE(fetch(file));
  EXPECT_EQ(host.ranges_asked(file.sha256), (std::vector<std::optional<Range>>{std::nullopt}));
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
}

TEST_F(VerifiedDownload, BlocksOfTheInstalledCopyAreReusedAndOnlyTheChangedOnesFetched) {
  constexpr std::size_t kMiB = 1'048'576;
  std::string old_version = test::pattern(3 * kMiB + 5000, 9);
  std::string new_version = old_version;
  new_version[3 * kMiB + 10] ^= 1;  // only the last block differs
  // The last argument makes the plan carry a digest for each 1 MiB block. Here that is three full
  // blocks and a fourth of 5000 bytes, and the changed byte lies in the fourth.
  const auto file = plan("Morrow/Content/Paks/big.pak", new_version, true);
  test::put_file(target(file), old_version);
  auto done = fetch(file);
  ASSERT_TRUE(done) << download_error_text(done.error());
  EXPECT_EQ(test::read_file(fresh(file)), new_version);
  // Block 3 runs from 3'145'728 to 3'150'727, the last byte of the file, so the range ends with
  // the file and not at a full MiB.
  EXPECT_EQ(host.ranges_asked(file.sha256),
            (std::vector<std::optional<Range>>{Range{3 * kMiB, new_version.size() - 1}}));
  EXPECT_EQ(progressed, new_version.size());
  EXPECT_EQ(fetched, new_version.size() - 3 * kMiB);      // the reused blocks moved nothing
  EXPECT_EQ(test::read_file(target(file)), old_version);  // the installed copy is only read
}

TEST_F(VerifiedDownload, BlockModeFetchesOnlyMissingOrBadRuns) {
  constexpr std::size_t kMiB = 1'048'576;
  const std::string bytes = test::pattern(5 * kMiB + 123, 10);
  const auto file = plan("Morrow/g.pak", bytes, true);
  // A partial file with blocks 0, 2 and 4 right, 1 wrong, 3 missing (the file ends in block 2 short).
  std::string partial = bytes.substr(0, 3 * kMiB);
  partial[kMiB + 7] ^= 1;
  // The part is not entered in the registry, yet its good blocks are used. With block digests each
  // block can be checked by itself, which a whole-file digest does not allow.
  test::put_file(part(file), partial);
  std::string installed(bytes.size(), 'z');
  // From 4 MiB on the installed copy is right, which supplies block 4 and the 123-byte block 5.
  // The part supplies blocks 0 and 2. Blocks 1 and 3 remain, and as they do not touch they need
  // two requests.
  installed.replace(4 * kMiB, bytes.size() - 4 * kMiB, bytes.substr(4 * kMiB));
  test::put_file(target(file), installed);
  ASSERT_TRUE(fetch(file));
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
  EXPECT_EQ(host.ranges_asked(file.sha256),
            (std::vector<std::optional<Range>>{Range{kMiB, 2 * kMiB - 1}, Range{3 * kMiB, 4 * kMiB - 1}}));

  // A range answered with the whole file is read under the run's limit when it starts at 0.
  const auto whole = plan("Morrow/h.pak", test::pattern(2 * kMiB, 11), true);
  // Nothing of this file is on disk, so the missing run is the whole 2 MiB and the full body fits
  // it exactly.
  host.fault(whole.sha256, ContentHost::whole_for_range());
  ASSERT_TRUE(fetch(whole));
  // ... and is too large when the run is shorter than the file.
  const std::string two = test::pattern(2 * kMiB, 12);
  const auto half = plan("Morrow/i.pak", two, true);
  // Block 0 is wrong and block 1 is right, so the run is bytes 0 to 1'048'575 and a 2 MiB body
  // overruns it.
  test::put_file(target(half), std::string(kMiB, 'q') + two.substr(kMiB));
  host.fault(half.sha256, ContentHost::whole_for_range());
  auto too_large = fetch(half);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().kind, Kind::TooLarge);
  EXPECT_FALSE(fs::exists(part(half)));
}

TEST_F(VerifiedDownload, BadBlocksAndListsThatDoNotCoverTheFileFail) {
  constexpr std::size_t kMiB = 1'048'576;
  const std::string bytes = test::pattern(2 * kMiB + 1, 13);
  auto file = plan("Morrow/j.pak", bytes, true);
  host.fault(file.sha256, ContentHost::changed());
  auto bad_block = fetch(file);
  ASSERT_FALSE(bad_block);
  EXPECT_EQ(bad_block.error().kind, Kind::HashMismatch);
  EXPECT_FALSE(fs::exists(part(file)));

  // Three digests cover 2'097'153 bytes and two cover 2'097'152. A list that falls short fails
  // with the same kind as a block that does not match.
  file.blocks->pop_back();  // the last byte is in no block
  auto short_list = fetch(file);
  ASSERT_FALSE(short_list);
  EXPECT_EQ(short_list.error().kind, Kind::HashMismatch);
}

TEST_F(VerifiedDownload, DigestsAreCheckedBeforeAnyRequest) {
  auto file = plan("Morrow/k.pak", test::pattern(10));
  auto upper = file;
  // Only lowercase hex is accepted, and an uppercase digest is refused, not converted. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  for (auto& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto failed = fetch(upper);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::BadDigest);
  auto bad_block = file;
  // The file's own digest is good here, so the block list must be checked too before anything is
  // requested.
  bad_block.blocks = std::vector<std::string>{"not-hex"};
  failed = fetch(bad_block);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::BadDigest);
  EXPECT_TRUE(host.requests().empty());
  // One entry of 63 digits, where a SHA-256 needs 64, makes the whole list fail.
  EXPECT_FALSE(decode_sha256_list(std::vector<std::string>{file.sha256, std::string(63, 'a')}));
  EXPECT_EQ(decode_sha256_list(std::vector<std::string>{file.sha256})->size(), 1u);
}

TEST_F(VerifiedDownload, LinksOnTheWayFailBeforeAnyByteIsWritten) {
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(game / "Morrow");
  if (!test::make_link(outside, game / "Morrow/Linked", true))
    GTEST_SKIP() << "this system makes no folder link here";
  const auto through_folder = plan("Morrow/Linked/x.pak", test::pattern(100));
  auto failed = fetch(through_folder);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::UnsafePath);
  EXPECT_EQ(failed.error().reason, LinkCheck::Link);

  const auto linked_part = plan("Morrow/y.pak", test::pattern(100, 2));
  // The link points to a file that does not exist. Writing through it would create outside/victim,
  // which the final check for an empty folder would catch.
  ASSERT_TRUE(test::make_link(outside / "victim", part(linked_part), false));
  failed = fetch(linked_part);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().reason, LinkCheck::Link);

  EXPECT_TRUE(host.requests().empty());
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(VerifiedDownload, AFolderSwappedForALinkDuringTheTransferEndsItUnsafe) {
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  const std::string bytes = test::pattern(600'000, 14);
  const auto file = plan("Morrow/Binaries/Win64/x.dll", bytes);
  // The host pauses for 800 ms after 100'000 bytes and the swap comes at 300 ms, so it falls into
  // the pause, with the transfer begun and more bytes to come. Changing one of these times means
  // checking the other.
  host.fault(file.sha256, ContentHost::stall_at(100'000, std::chrono::milliseconds(800)));
  bool swapped = false;
  std::thread swapper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The error_code form keeps a refused rename from throwing, since an exception leaving the
    // thread's function would end the whole test program.
    std::error_code ec;
    fs::rename(game / "Morrow/Binaries/Win64", game / "Morrow/Binaries/Win64.moved", ec);
    swapped = !ec && test::make_link(outside, game / "Morrow/Binaries/Win64", true);
  });
  auto failed = fetch(file);
  // The join comes before any assertion, because a fatal one returns from the test and destroying
  // a thread not yet joined calls std::terminate. It also makes the plain bool swapped readable
  // here without a race.
  swapper.join();
  if (!fs::exists(game / "Morrow/Binaries/Win64.moved")) {
    // Windows: a folder the transfer holds open cannot be moved at all, so the file arrives.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(fs::is_empty(outside));
    return;
  }
  ASSERT_TRUE(swapped);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::UnsafePath);
  EXPECT_TRUE(fs::is_empty(outside));
  // The old folder is searched under its new name: the staging files must be gone from there too,
  // although their original path now leads through the link.
  EXPECT_FALSE(fs::exists(game / "Morrow/Binaries/Win64.moved/x.dll.qlmpart"));
  EXPECT_FALSE(fs::exists(game / "Morrow/Binaries/Win64.moved/x.dll.qlmnew"));
}

TEST_F(VerifiedDownload, TheSpeedLimitBoundsTheAverageRate) {
  const std::string bytes = test::pattern(1'500'000, 15);
  const auto file = plan("Morrow/l.pak", bytes);
  control.speed_limit = 1'000'000;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(fetch(file));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // 1.5 MB at 1 MB/s: the last piece may land up to one buffer early.
  EXPECT_GE(took.count(), (bytes.size() - kStreamBuffer) / 1'000'000.0);
}

TEST_F(VerifiedDownload, TheStopFlagEndsAThrottledTransferPromptly) {
  const auto file = plan("Morrow/m.pak", test::pattern(5'000'000, 16));
  // At this rate 5 MB would take about 25 seconds, so the stop at 700 ms comes while most of the
  // file is still to be sent.
  control.speed_limit = 200'000;
  std::chrono::steady_clock::time_point stopped;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The time is taken before the flag is set, so the measured delay includes all of the engine's
    // reaction. The main thread reads it only after the join.
    stopped = std::chrono::steady_clock::now();
    control.stop = true;
  });
  auto failed = fetch(file);
  const auto ended = std::chrono::steady_clock::now();
  stopper.join();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::Cancelled);
  // The bound is far below the time left in the transfer, so a throttle that slept without
  // watching the flag for long would fail here.
  EXPECT_LT(ended - stopped, std::chrono::milliseconds(1500));
  EXPECT_GT(fs::file_size(part(file)), 0u);  // kept for a resume
}

}  // namespace
}  // namespace qlm::files
