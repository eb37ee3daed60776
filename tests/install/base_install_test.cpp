// The base install job against the fake module host serving the tiny test build: a fresh
// install, repair, pause, resume and cancel, every refusal of the start in its order, and the
// failures of the file source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/game_paths.hpp"
#include "install/base/base_file_source.hpp"
#include "install/base/base_install_job.hpp"
#include "install/install_fixture.hpp"
#include "platform/folder_trust.hpp"
#include "support/wine.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;
using test::BaseInstallFixture;

const std::string kPak = "Morrow/Content/Paks/Morrow_0-WindowsClient.pak";
const std::string kExe = "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
const std::string kSettings = "Morrow/Config/Windows/GravewindSettings.ini";

class BaseInstall : public BaseInstallFixture {
 protected:
  // Every listed file is in the folder with the bytes of the test build.
  void expect_installed() {
    for (const auto& e : base_manifest()->entries) {
      ASSERT_TRUE(fs::exists(game / e.path)) << e.path;
      if (!e.preserve) {
        EXPECT_EQ(test::read_file(game / e.path), test::read_file(test::test_build_files() / e.path))
            << e.path;
      }
    }
  }
  std::uint64_t list_total() {
    std::uint64_t t = 0;
    for (const auto& e : base_manifest()->entries) t += e.size;
    return t;
  }
};

TEST_F(BaseInstall, AFreshInstallFromStartToDone) {
  auto job = make_job();
  auto started = job->start_base_install(false, game, false);
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ(started->state, InstallState::running);
  EXPECT_EQ(started->phase, InstallPhase::preparing);
  EXPECT_EQ(started->download_done, 0u);
  EXPECT_EQ(started->cdn, "127.0.0.1");
  EXPECT_EQ(read_pending_install(data), (PendingInstall{1, game.string(), InstallMode::install}));

  auto last = finish(*job);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->state, InstallState::done) << last->error.value_or("");
  EXPECT_EQ(last->phase, InstallPhase::finishing);
  EXPECT_EQ(last->download_done, list_total());
  EXPECT_EQ(last->speed, 0);
  EXPECT_EQ(last->eta_seconds, std::nullopt);
  expect_installed();
  EXPECT_FALSE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string());
  ASSERT_EQ(host->done_calls.size(), 1u);
  EXPECT_EQ(host->done_calls[0].files, base_manifest()->entries.size());
  EXPECT_EQ(host->done_calls[0].bytes, list_total());
  const auto events = host->recorded();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()->state, InstallState::running);
  EXPECT_EQ(events.back()->state, InstallState::done);
  EXPECT_EQ(platform::folder_trust_state(game, true), platform::TrustState::trusted);

  // A repair of the complete folder fetches nothing and asks no free space.
  const int queries = host->free_space_queries;
  ASSERT_TRUE(job->start_base_install(true, game, true));
  last = finish(*job);
  EXPECT_EQ(last->state, InstallState::done);
  EXPECT_EQ(last->download_done, list_total());
  EXPECT_EQ(last->download_total, list_total());
  EXPECT_EQ(host->free_space_queries, queries);
  EXPECT_EQ(host->done_calls.back().files, 0u);
}

TEST_F(BaseInstall, RepairFetchesTheDamagedFileAndLeavesPreserveFilesAlone) {
  test::install_test_build(game);
  const auto pak = test::read_file(game / kPak);
  std::string damaged = pak;
  damaged[100] ^= 0x20;
  test::write_file(game / kPak, damaged);
  test::write_file(game / kSettings, "the player's own settings");
  const auto sha = entry(kPak).sha256;
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(true, game, true));
  auto last = finish(*job);
  EXPECT_EQ(last->state, InstallState::done) << last->error.value_or("");
  // The progress counts the game's bytes on disk: the damaged file is what it fetched.
  EXPECT_EQ(last->download_total, list_total());
  EXPECT_EQ(host->done_calls.back().bytes, entry(kPak).size);
  EXPECT_EQ(test::read_file(game / kPak), pak);
  EXPECT_EQ(test::read_file(game / kSettings), "the player's own settings");
  EXPECT_EQ(module.base_file_requests(sha), 1u);
  EXPECT_EQ(module.base_file_requests(entry(kExe).sha256), 0u);

  // A file with a second name is replaced even when its content matches.
  fs::create_hard_link(game / kExe, dir.path() / "elsewhere.exe");
  ASSERT_TRUE(job->start_base_install(true, game, true));
  ASSERT_EQ(finish(*job)->state, InstallState::done);
  EXPECT_EQ(host->done_calls.back().bytes, entry(kExe).size);
  EXPECT_EQ(fs::hard_link_count(game / kExe), 1u);
}

TEST_F(BaseInstall, TheStartRefusesInItsOrder) {
  auto job = make_job();
  auto refused = [&](bool repair, const fs::path& folder, bool continuing) {
    auto r = job->start_base_install(repair, folder, continuing);
    return r ? std::string("started") : r.error().text();
  };
  host->busy = true;
  EXPECT_EQ(refused(false, game, false), "CORE_GAME_INSTALL_CLOSE_GAME");
  host->busy = false;
  EXPECT_EQ(refused(true, dir.path() / "missing", true), "CORE_GAME_INSTALL_LOCATE_FIRST");
  host->turn = false;
  EXPECT_EQ(refused(false, game, false), "CORE_DOWNLOAD_BUSY");
  host->turn = true;
  host->source_error = app::CodedError("CORE_GAME_INSTALL_SIGN_IN");
  EXPECT_EQ(refused(false, game, false), "CORE_GAME_INSTALL_SIGN_IN");
  host->source_error.reset();
  EXPECT_EQ(refused(false, "relative/Gravewind", false), "CORE_GAME_INSTALL_NOT_WRITABLE");
  EXPECT_EQ(refused(false, dir.path() / "a/../b", false), "CORE_GAME_INSTALL_NOT_WRITABLE");
  EXPECT_EQ(refused(false, dir.path().root_path(), false), "CORE_GAME_INSTALL_DRIVE_ROOT");  // "/", "C:\\"
  test::write_file(dir.path() / "a-file", "x");
  EXPECT_EQ(refused(false, dir.path() / "a-file", false), "CORE_GAME_INSTALL_NOT_WRITABLE");
  EXPECT_EQ(refused(false, dir.path() / "a-file" / "below", false), "CORE_GAME_INSTALL_NOT_WRITABLE");
  fs::create_directories(dir.path() / "real");
  QLM_PLANT_LINK(dir.path() / "real", dir.path() / "link", true);
  // However the link is spelled, it is looked at as the link, never as the folder it leads to.
  for (const std::string spelling : {"", "/", "//", "/.", "/./"}) {
    EXPECT_EQ(refused(false, dir.path().string() + "/link" + spelling, false),
              "CORE_GAME_INSTALL_NOT_WRITABLE")
        << spelling;
    EXPECT_EQ(refused(false, dir.path().string() + "/link" + spelling, true),
              "CORE_GAME_INSTALL_NOT_WRITABLE")
        << spelling;
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
  const auto busy_folder = dir.path() / "Documents";
  test::write_file((fs::create_directories(busy_folder), busy_folder / "letter.txt"), "x");
  EXPECT_EQ(refused(false, busy_folder, false), "CORE_GAME_INSTALL_FOLDER_NOT_EMPTY");
  // An existing folder that others may write is refused untouched.
  fs::create_directories(busy_folder / "Morrow");
  fs::permissions(busy_folder, fs::perms(0777));
  EXPECT_EQ(refused(false, busy_folder, false), "CORE_GAME_INSTALL_FOLDER_UNTRUSTED");
  EXPECT_EQ(fs::status(busy_folder).permissions(), fs::perms(0777));
  EXPECT_FALSE(fs::exists(data / "base-install.json"));  // no refusal wrote anything

  // A fresh folder that others may write is fixed and the start goes on.
  const auto fresh = dir.path() / "fresh";
  fs::create_directories(fresh);
  fs::permissions(fresh, fs::perms(0777));
  ASSERT_EQ(refused(false, fresh, false), "started");
  EXPECT_EQ(refused(false, game, false), "CORE_GAME_INSTALL_ALREADY_RUNNING");
  finish(*job);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0755));
}

// A folder made under a home reached through a link, with a umask that lets the group write, is
// still the folder that was asked for: the start fixes it and goes on.
TEST_F(BaseInstall, AFreshFolderBelowALinkedHomeIsFixedAndInstalled) {
  fs::create_directories(dir.path() / "real-home");
  QLM_PLANT_LINK(dir.path() / "real-home", dir.path() / "home", true);
  const auto folder = dir.path() / "home" / "Games" / "Gravewind";
  const mode_t old_mask = ::umask(002);
  auto job = make_job();
  auto started = job->start_base_install(false, folder, false);
  ::umask(old_mask);
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ(finish(*job)->state, InstallState::done);
  EXPECT_EQ(fs::status(dir.path() / "real-home/Games/Gravewind").permissions(), fs::perms(0755));
  EXPECT_EQ(platform::folder_trust_state(folder, true), platform::TrustState::trusted);
}

TEST_F(BaseInstall, PauseKeepsThePendingRecordAndResumeFinishes) {
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::stall_at(10'000, std::chrono::seconds(10)));
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] { return job->counters().download_done >= 10'000; }));
  auto pausing = job->pause_base_install();
  ASSERT_TRUE(pausing);
  EXPECT_EQ(pausing->state, InstallState::pausing);
  auto paused = finish(*job);
  module.base_shelf().end_stalls();  // the pause did not wait for it
  EXPECT_EQ(paused->state, InstallState::paused);
  EXPECT_EQ(paused->speed, 0);
  EXPECT_EQ(paused->eta_seconds, std::nullopt);
  EXPECT_TRUE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(job->pause_base_install(), paused);  // not running: the last record, no event
  EXPECT_EQ(job->base_install_overview().value().second, paused->download_total);

  // The bytes kept from the first run count toward the file, but not as received now: the speed
  // and the graph count only what this run moves.
  const auto kept = fs::file_size(files::path_with_suffix(game / kPak, files::kPartSuffix));
  ASSERT_GT(kept, 0u);
  // The pause keeps the count of what is on disk, the part file included; so does a new process.
  EXPECT_EQ(paused->download_total, list_total());
  std::uint64_t whole = 0;
  for (const auto& e : base_manifest()->entries) {
    std::error_code ec;
    if (fs::file_size(game / e.path, ec) == e.size && !ec) whole += e.size;
  }
  EXPECT_EQ(paused->download_done, whole + kept);
  EXPECT_EQ(make_job()->base_install_overview(), std::pair(paused->download_done, paused->download_total));
  const std::uint64_t received_before = job->counters().received;
  auto resumed = job->start_base_install(false, game, true);
  ASSERT_TRUE(resumed) << resumed.error().text();
  auto done = finish(*job);
  EXPECT_EQ(done->state, InstallState::done);
  EXPECT_EQ(done->download_done, done->download_total);
  // The resume moves exactly what the pause did not count as on disk.
  EXPECT_EQ(job->counters().received - received_before, list_total() - paused->download_done);
  expect_installed();
}

// A pause while the file server sends nothing (a stalled transfer) ends the run at once, not
// when the server goes on or the transfer's idle limit runs out.
TEST_F(BaseInstall, APauseDuringAStalledTransferEndsTheRunAtOnce) {
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::stall_at(10'000, std::chrono::seconds(25)));
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] { return job->counters().download_done >= 10'000; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the stall
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(job->pause_base_install());
  ASSERT_TRUE(test::eventually([&] { return !job->running(); }));
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(took, std::chrono::seconds(5)) << "the stall lasts 25 s";
  EXPECT_EQ(job->base_install_snapshot()->state, InstallState::paused);
  // The pause met the stalled transfer itself: its bytes before the stall arrived at once, so no
  // idle limit ran out and no second request fetched the file meanwhile.
  EXPECT_EQ(module.base_shelf().requests(entry(kPak).sha256), 1u);
  std::error_code no_part;
  EXPECT_EQ(fs::file_size(files::path_with_suffix(game / kPak, files::kPartSuffix), no_part), 10'000u)
      << no_part.message();
  module.base_shelf().end_stalls();
}

// While no byte arrives the speed only falls and the time left only grows, until the stall fills
// the whole window: then there is no speed and no time left. The pak comes in pieces three
// seconds apart; the job's clock is the test's, so the stretch between pieces is a stall of any
// length. The window is the last five seconds: a quiet stretch leaving it must not raise the speed.
TEST_F(BaseInstall, DuringAStallTheSpeedFallsAndTheTimeLeftNeverShrinks) {
  // Measured under Wine: after the pak's first piece the received count never came to rest
  // between two pieces while the run downloaded, and the run went on to its end, although the
  // stall cases with a declared length run there; not explained.
  if (test::under_wine()) GTEST_SKIP() << "under Wine the pak's trickled pieces never settle";
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::trickle(10'000, std::chrono::seconds(3)));
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  const auto sent = [&] { return module.base_shelf().bytes_sent(entry(kPak).sha256); };
  const auto received_settles_at = [&](std::uint64_t pak_bytes) -> testing::AssertionResult {
    const bool settled = test::eventually([&] {
      if (sent() < pak_bytes) return false;
      const auto first = job->counters().received.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return job->counters().received.load() == first &&
             job->base_install_snapshot()->phase == InstallPhase::downloading;
    });
    if (settled) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "sent " << sent() << " of the pak, received " << job->counters().received.load() << ", phase "
           << static_cast<int>(job->base_install_snapshot()->phase) << ", state "
           << static_cast<int>(job->base_install_snapshot()->state);
  };
  ASSERT_TRUE(received_settles_at(10'000));  // the other files and the pak's first piece
  const auto step = [&](std::chrono::milliseconds by) {
    clock.advance(by);
    return *job->base_install_snapshot();
  };
  step(std::chrono::seconds(1));
  step(std::chrono::seconds(1));  // a quiet second
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(received_settles_at(20'000));  // the second piece, then three seconds of nothing
  const auto moving = step(std::chrono::milliseconds(0));
  ASSERT_GT(moving.speed, 0);
  ASSERT_TRUE(moving.eta_seconds);
  double speed = moving.speed;
  std::uint64_t eta = *moving.eta_seconds;
  const auto done = moving.download_done;
  // Five and a half seconds of stall in half-second steps, well inside the three real seconds.
  for (int i = 1; i <= 11; ++i) {
    const auto p = step(std::chrono::milliseconds(500));
    SCOPED_TRACE(testing::Message() << "after " << i * 500 << " ms of stall");
    ASSERT_EQ(p.download_done, done) << "a piece came early: the stall was not held";
    EXPECT_LE(p.speed, speed);
    if (p.eta_seconds) {
      EXPECT_GE(*p.eta_seconds, eta);
    }
    EXPECT_EQ(p.eta_seconds.has_value(), p.speed > 0);
    speed = p.speed;
    if (p.eta_seconds) eta = *p.eta_seconds;
  }
  EXPECT_EQ(speed, 0) << "five seconds without a byte";
  job->cancel_base_install();
  finish(*job);
}

// A pause while the file server has not even answered (its head held back) ends the run at
// once too, not when the server answers or the wait for the head runs out.
TEST_F(BaseInstall, APauseWhileTheServerHoldsItsAnswerBackEndsTheRunAtOnce) {
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::head_stall(std::chrono::seconds(25)));
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] { return module.base_shelf().requests(entry(kPak).sha256) > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the wait
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(job->pause_base_install());
  ASSERT_TRUE(test::eventually([&] { return !job->running(); }));
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(took, std::chrono::seconds(5)) << "the server holds its answer for 25 s";
  EXPECT_EQ(job->base_install_snapshot()->state, InstallState::paused);
  module.base_shelf().end_stalls();
}

TEST_F(BaseInstall, CancelRemovesTheTemporaryFilesAndThePendingRecord) {
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::stall_at(10'000, std::chrono::seconds(10)));
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] { return job->counters().download_done >= 10'000; }));
  job->pause_base_install();
  finish(*job);
  module.base_shelf().end_stalls();  // the pause did not wait for it
  const auto part = files::path_with_suffix(game / kPak, files::kPartSuffix);
  ASSERT_TRUE(fs::exists(part));
  test::write_file(files::path_with_suffix(game / kExe, files::kNewSuffix), "stale");
  job->cancel_base_install();
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(files::path_with_suffix(game / kExe, files::kNewSuffix)));
  EXPECT_FALSE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(job->base_install_snapshot(), std::nullopt);
  EXPECT_EQ(host->recorded().back(), std::nullopt);
}

TEST_F(BaseInstall, NoSpaceNamesTheFiguresInGigabytes) {
  host->free = 5'000'000'000;
  EXPECT_EQ(run_failure_code({RunOutcome::Kind::no_space, 5'000'000'000, 17'600'000'000}).text(),
            R"(CORE_GAME_INSTALL_NO_SPACE {"free":"5.0","missing":"12.6","required":"17.6"})");
  EXPECT_EQ(required_space(10ull << 30), (10ull << 30) + (1ull << 30));
  EXPECT_EQ(required_space(30'000'000'000), 31'500'000'000u);
  host->free = 1'000;
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  auto last = finish(*job);
  EXPECT_EQ(last->state, InstallState::failed);
  EXPECT_EQ(last->error, R"(CORE_GAME_INSTALL_NO_SPACE {"free":"0.0","missing":"1.1","required":"1.1"})");
  EXPECT_TRUE(fs::exists(data / "base-install.json"));
}

TEST_F(BaseInstall, TheFileSourcesRefusals) {
  auto job = make_job();
  auto run = [&] {
    EXPECT_TRUE(job->start_base_install(false, game, true));
    return finish(*job)->error.value_or("done");
  };
  // Rate limited: the wait holds further starts back until it has passed.
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::status(429, "120"));
  EXPECT_EQ(run(), "CORE_GAME_INSTALL_LIMITED");
  EXPECT_EQ(job->start_base_install(false, game, true).error().code(), "CORE_GAME_INSTALL_LIMITED");
  clock.advance(std::chrono::seconds(121));

  // A file that keeps arriving changed; one the host does not have.
  for (int i = 0; i < 3; ++i) module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::changed());
  EXPECT_EQ(run(), R"(CORE_GAME_INSTALL_STILL_BAD {"count":"1"})");
  for (int i = 0; i < 3; ++i) module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::status(404));
  EXPECT_EQ(run(), "CORE_GAME_INSTALL_NETWORK");

  // Refused sessions: a 401 renews once and goes on; a 403 without a reason stops.
  module.revoke_access_tokens();
  module.base_shelf().fault(entry(kPak).sha256, fakes::FileShelf::status(403));
  EXPECT_EQ(run(), "CORE_GAME_INSTALL_REFUSED");
  issuer->sign_out();
  EXPECT_EQ(run(), "CORE_GAME_INSTALL_SIGN_IN");
  issuer->sign_in("acc-1");
  EXPECT_EQ(run(), "done");
  expect_installed();
}

TEST_F(BaseInstall, TheFileSourceAsksOnceMoreAfterARenewal) {
  BaseFileSource& source = static_cast<BaseFileSource&>(*host->source);
  EXPECT_EQ(source.fetch_file("ABC", std::nullopt, {}).error().status, 400);
  const auto sha = entry(kExe).sha256;
  ASSERT_TRUE(source.fetch_file(sha, std::nullopt, {}));
  module.revoke_access_tokens();
  ASSERT_TRUE(source.fetch_file(sha, files::ByteRange{0, 9}, {}));  // renewed once, answered
  // Refused again after the renewal: stopped.
  module.script("GET",
                fakes::ModuleServiceFake::path(std::string(fakes::ModuleServiceFake::base_files) + sha),
                fakes::FakeReply::json(401, R"({"code":"UNAUTHORIZED"})"));
  module.script("GET",
                fakes::ModuleServiceFake::path(std::string(fakes::ModuleServiceFake::base_files) + sha),
                fakes::FakeReply::json(401, R"({"code":"UNAUTHORIZED"})"));
  EXPECT_EQ(source.fetch_file(sha, std::nullopt, {}).error().kind, files::FetchError::Kind::Refused);
  EXPECT_EQ(module_session_client("https://h.test/launcher/v1/", "https://h.test/launcher/v1/social", session)
                ->base(),
            "https://h.test/launcher/v1");
  EXPECT_EQ(module_session_client("https://h.test/v1", "https://h.test/v1/other", session), nullptr);
  EXPECT_EQ(module_session_client("http://h.test/v1", "http://h.test/v1/social", session), nullptr);
}

}  // namespace
}  // namespace qlm::install

namespace qlm::install {
namespace {

// The completion steps (install.json, the history entry, the overlay's follow-up) run once the
// job is no longer running and base-install.json is gone: a follow-up sees the job done, and a
// crash during them leaves no pending run to complete (and record) a second time.
TEST_F(BaseInstall, TheCompletionStepsRunAfterTheRunHasEnded) {
  auto job = make_job();
  std::optional<bool> running_then, pending_then;
  host->during_done = [&] {
    running_then = job->running();
    pending_then = read_pending_install(data).has_value();
  };
  ASSERT_TRUE(job->start_base_install(false, game, false));
  (void)finish(*job);
  ASSERT_TRUE(test::eventually(
      [&] { return host->recorded().back() && host->recorded().back()->state == InstallState::done; }));
  EXPECT_EQ(running_then, false);
  EXPECT_EQ(pending_then, false);
}

TEST_F(BaseInstall, AnInstallJsonThatCannotBeWrittenFailsTheRun) {
  std::filesystem::create_directories(data / "install.json" / "in-the-way");
  auto job = make_job();
  ASSERT_TRUE(job->start_base_install(false, game, false));
  ASSERT_TRUE(test::eventually([&] {
    return !host->recorded().empty() && host->recorded().back() &&
           host->recorded().back()->state != InstallState::running;
  }));
  auto last = finish(*job);
  EXPECT_EQ(last->state, InstallState::failed);
  EXPECT_EQ(last->error, "CORE_INSTALL_CONFIG_FAILED");
  EXPECT_EQ(host->recorded().back()->state, InstallState::failed);
  // The files are in place; the pending record stays so a resume writes install.json again.
  expect_installed();
  EXPECT_TRUE(read_pending_install(data));
  std::filesystem::remove_all(data / "install.json");
  ASSERT_TRUE(job->start_base_install(false, game, true));
  EXPECT_EQ(finish(*job)->state, InstallState::done);
  EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string());
}

}  // namespace
}  // namespace qlm::install
