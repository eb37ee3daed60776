#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "updates/content_ledger.hpp"
#include "updates/runtime_install.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/runtime_lock.hpp"
#include "support/wine.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::sha256_hex;
using test::write_file;

constexpr const char* kPak = "Morrow/Content/Paks/runtime_extra.pak";

// Every file in the game folder with its bytes, for "nothing changed".
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  return files;
}

class RuntimeInstallTest : public ::testing::Test {
 protected:
  test::RuntimeFixture fx;
  RuntimeParts parts = fx.parts();

  std::expected<RuntimeUpdateStatus, app::CodedError> install(const std::string& channel = "stable") {
    return run_runtime_update(parts, channel, fx.server());
  }
  std::size_t file_requests() {
    std::size_t n = 0;
    for (const auto& r : fx.host().requests())
      if (r.path.starts_with("/files/")) ++n;
    return n;
  }
};

TEST_F(RuntimeInstallTest, SignedManifestInstallsEveryFileThenAnswersCurrent) {
  write_file(fx.binaries() / "Ashveil.dll", "old library");
  test::SignedRuntime runtime(fx.host(), "new library", "2.1.0");
  runtime.extra("helper.dll", "helper bytes").extra("data.bin", "data").pak(kPak, "pak bytes");
  runtime.publish("beta");

  auto status = install("beta");
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_FALSE(status->available);
  EXPECT_TRUE(status->feed_managed);
  EXPECT_EQ(status->version, "2.1.0");
  EXPECT_EQ(status->current_sha256, sha256_hex("new library"));
  EXPECT_EQ(status->latest_sha256, sha256_hex("new library"));
  EXPECT_EQ(status->size, 11u);
  ASSERT_EQ(status->files.size(), 4u);
  EXPECT_EQ(status->files[3].path, kPak);

  EXPECT_EQ(fx.library(), "new library");
  EXPECT_EQ(read_file(fx.binaries() / "Ashveil.dll.bak"), "old library");
  EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll.new"));
  EXPECT_EQ(read_file(fx.binaries() / "helper.dll"), "helper bytes");
  EXPECT_EQ(read_file(fx.binaries() / "data.bin"), "data");
  EXPECT_EQ(read_file(fx.root() / kPak), "pak bytes");
  EXPECT_FALSE(fs::exists(fx.root() / (std::string(kPak) + ".ashveil-new")));
  const auto ledger = read_content_ledger(content_ledger_path());
  ASSERT_EQ(ledger.installs.folders.size(), 1u);
  EXPECT_EQ(ledger.installs.folders[0].second, std::vector<std::string>{kPak});
  for (const auto& r : fx.host().requests())
    EXPECT_EQ(r.header("Authorization"), "Bearer runtime-session-token") << r.path;

  const auto asked = file_requests();
  fx.game_running = true;
  auto again = install("beta");
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->current_sha256, sha256_hex("new library"));
  EXPECT_EQ(file_requests(), asked) << "everything current: nothing downloaded, even while the game runs";
}

TEST_F(RuntimeInstallTest, CurrentLibraryWithAMissingExtraFetchesOnlyTheExtra) {
  write_file(fx.binaries() / "Ashveil.dll", "library");
  test::SignedRuntime(fx.host(), "library").extra("helper.dll", "helper").publish();
  auto status = install();
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ(file_requests(), 1u);
  EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll.bak"));
  EXPECT_EQ(read_file(fx.binaries() / "helper.dll"), "helper");
}

// A kill right after the swap leaves the old file under the staging name beside the current one.
TEST_F(RuntimeInstallTest, AStagedCopyLeftBesideACurrentFileGoesUnlessItIsTheManifestsOwn) {
  write_file(fx.binaries() / "Ashveil.dll", "library");
  write_file(fx.binaries() / "helper.dll", "helper");
  test::SignedRuntime(fx.host(), "library").extra("helper.dll", "helper").publish();
  struct Case {
    std::string library_staged, helper_staged;
    bool library_kept, helper_kept;
  };
  const Case cases[] = {{"old library", "old helper", false, false}, {"library", "helper", true, true}};
  for (const auto& c : cases) {
    write_file(fx.binaries() / "Ashveil.dll.new", c.library_staged);
    write_file(fx.binaries() / "helper.dll.new", c.helper_staged);
    auto status = install();
    ASSERT_TRUE(status) << status.error().text();
    EXPECT_EQ(fs::exists(fx.binaries() / "Ashveil.dll.new"), c.library_kept) << c.library_staged;
    EXPECT_EQ(fs::exists(fx.binaries() / "helper.dll.new"), c.helper_kept) << c.helper_staged;
    EXPECT_EQ(fx.library(), "library");
  }
  EXPECT_EQ(file_requests(), 0u);
}

TEST_F(RuntimeInstallTest, NoLibraryInPlaceIsInstalledWithoutABackup) {
  test::SignedRuntime(fx.host(), "library").publish();
  ASSERT_TRUE(install());
  EXPECT_EQ(fx.library(), "library");
  EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll.bak"));
}

TEST_F(RuntimeInstallTest, RefusedManifestsGiveTheirCodeAndChangeNothing) {
  write_file(fx.binaries() / "Ashveil.dll", "old library");
  write_file(fx.binaries() / "Ashveil.dll.bak", "an earlier backup");
  struct Case {
    const char* label;
    std::function<void(nlohmann::ordered_json&)> edit;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"library signed by another key",
       [](auto& m) { m["signature"] = test::sign_with(feed::fixture::stranger_key(), "new library"); },
       "CORE_UPDATES_SIGNATURE_FAILED"},
      {"wrong build", [](auto& m) { m["targetChangelist"] = 647471; }, "CORE_UPDATES_BUILD_MISMATCH"},
      {"size smaller than the body", [](auto& m) { m["size"] = 5; }, "CORE_UPDATES_BUILD_MISMATCH"},
      {"library elsewhere", [](auto& m) { m["url"] = "https://127.0.0.2/x"; },
       "CORE_UPDATES_URL_NOT_APPROVED"},
      {"extra named as the library", [](auto& m) { m["extraFiles"][0]["name"] = "ASHVEIL.dll"; },
       "CORE_UPDATES_UNSAFE_EXTRA"},
      {"extra with a trailing dot", [](auto& m) { m["extraFiles"][0]["name"] = "helper.dll."; },
       "CORE_UPDATES_UNSAFE_EXTRA"},
      {"extra with a device name", [](auto& m) { m["extraFiles"][0]["name"] = "aux.dll"; },
       "CORE_UPDATES_UNSAFE_EXTRA"},
      {"extra twice", [](auto& m) { m["extraFiles"].push_back(m["extraFiles"][0]); },
       "CORE_UPDATES_UNSAFE_EXTRA"},
      {"extra one byte short", [](auto& m) { m["extraFiles"][0]["size"] = 11; },
       R"(CORE_UPDATES_EXTRA_SIZE {"name":"helper.dll"})"},
      {"extra signed by another key",
       [](auto& m) {
         m["extraFiles"][0]["signature"] = test::sign_with(feed::fixture::stranger_key(), "helper bytes");
       },
       R"(CORE_UPDATES_EXTRA_SIGNATURE_FAILED {"name":"helper.dll"})"},
      {"extra elsewhere", [](auto& m) { m["extraFiles"][0]["url"] = "http://127.0.0.1/x"; },
       "CORE_UPDATES_EXTRA_URL"},
      {"pak path with a folder", [](auto& m) { m["contentPaks"][0]["path"] = "Morrow/Content/Paks/x/y.pak"; },
       "CORE_UPDATES_MANIFEST_READ"},
      {"pak with a bad signature", [](auto& m) { m["contentPaks"][0]["size"] = 8; },
       R"(CORE_UPDATES_PAK_SIGNATURE_FAILED {"name":"runtime_extra.pak"})"},
  };
  test::SignedRuntime runtime(fx.host(), "new library");
  runtime.extra("helper.dll", "helper bytes").pak(kPak, "pak bytes");
  const auto base = runtime.json();
  const auto before = snapshot(fx.root());
  for (const auto& c : cases) {
    auto m = base;
    c.edit(m);
    fx.host().publish_runtime_manifest("stable", m.dump());
    const auto sent = file_requests();
    auto status = install();
    ASSERT_FALSE(status) << c.label;
    EXPECT_EQ(status.error().text(), c.code) << c.label;
    EXPECT_EQ(snapshot(fx.root()), before) << c.label;
    // Names, addresses and the pak's signed statement are checked before anything is fetched.
    if (c.code.find("SIZE") == std::string::npos && c.code.find("EXTRA_SIGNATURE") == std::string::npos &&
        c.code.find("CORE_UPDATES_SIGNATURE") == std::string::npos &&
        c.code != "CORE_UPDATES_BUILD_MISMATCH") {
      EXPECT_EQ(file_requests(), sent) << c.label;
    }
  }
}

TEST_F(RuntimeInstallTest, OversizedBodyIsStoppedAtTheLimitNeverReadWhole) {
  test::SignedRuntime runtime(fx.host(), "new library");
  auto m = runtime.json();
  // The host sends far more than the manifest's size, without declaring a length.
  std::atomic<std::uint64_t> produced{0};
  fx.host().on("GET", "/huge", [&](const fakes::RecordedRequest&) {
    fakes::FakeReply r;
    r.chunked = true;
    r.stream = fakes::FakeReply::Stream{0, [&produced](std::uint64_t, char* out, std::size_t size) {
                                          std::fill(out, out + size, 'x');
                                          produced += size;
                                          return size;
                                        }};
    return r;
  });
  m["url"] = fx.host().base_url() + "/huge";
  fx.host().publish_runtime_manifest("stable", m.dump());
  auto status = install();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text(), "CORE_UPDATES_BUILD_MISMATCH");
  EXPECT_LT(produced.load(), 64ull << 20) << "the download stopped soon after the limit";
  EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll"));

  // A declared length past the limit is refused before the body is read at all.
  fakes::FakeReply declared;
  declared.stream =
      fakes::FakeReply::Stream{1ull << 34, [&produced](std::uint64_t, char* out, std::size_t size) {
                                 produced += size;
                                 std::fill(out, out + size, 'x');
                                 return size;
                               }};
  produced = 0;
  fx.host().script("GET", "/huge", declared);
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_BUILD_MISMATCH");
  EXPECT_LT(produced.load(), 8ull << 20);
}

TEST_F(RuntimeInstallTest, RunningGameStopsBeforeAnyFileIsTouched) {
  write_file(fx.binaries() / "Ashveil.dll", "old library");
  test::SignedRuntime(fx.host(), "new library").extra("helper.dll", "h").publish();
  fx.game_running = true;
  const auto before = snapshot(fx.root());
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_CLOSE_BEFORE_UPDATE");
  EXPECT_EQ(snapshot(fx.root()), before);
  EXPECT_EQ(file_requests(), 0u);
}

TEST_F(RuntimeInstallTest, LocalServerBringsItsOwnFilesAndNothingIsAsked) {
  auto held = runtime_update_lock().try_take();
  ASSERT_TRUE(held);
  auto status = run_runtime_update(parts, "stable", fx.server(servers::ServerKind::local));
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->feed_managed);
  EXPECT_FALSE(status->available);
  EXPECT_FALSE(status->version);
  EXPECT_TRUE(fx.host().requests().empty());
}

TEST_F(RuntimeInstallTest, NothingPublishedAndTheLaunchersOwnSteps) {
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_NO_UPDATE");
  const auto own = default_runtime_parts(nullptr);
  EXPECT_EQ(run_runtime_update(own, "stable", fx.server()).error().text(), "CORE_GRAVEWIND_MODULE_PENDING");
  EXPECT_EQ(run_runtime_update(own, "beta", fx.server()).error().text(), "GRAVEWIND_LAUNCH_UNAVAILABLE");
}

TEST_F(RuntimeInstallTest, ALinkAtTheStagingNameIsReplacedNotFollowed) {
  test::SignedRuntime(fx.host(), "new library").publish();
  write_file(fx.folder() / "outside", "keep");
  QLM_PLANT_LINK(fx.folder() / "outside", fx.binaries() / "Ashveil.dll.new", false);
  ASSERT_TRUE(install());
  EXPECT_EQ(read_file(fx.folder() / "outside"), "keep");
  EXPECT_EQ(fx.library(), "new library");
}

// A holder that never lets go makes a waiter answer busy once its bound has passed, before it
// asks anything; a holder that lets go within the bound hands the lock on.
TEST_F(RuntimeInstallTest, AWaitForTheLockIsBoundedAndAnswersBusyPastIt) {
  test::SignedRuntime(fx.host(), "new library").publish();
  std::optional<RuntimeUpdateLock::Guard> held = runtime_update_lock().wait();
  ASSERT_TRUE(held);
  EXPECT_FALSE(runtime_update_lock().wait(std::chrono::milliseconds(50)));
  parts.lock_wait = std::chrono::milliseconds(50);
  EXPECT_EQ(install().error().text(), "CORE_UPDATES_HOLD_BUSY");
  EXPECT_TRUE(fx.host().requests().empty());
  auto waiter =
      std::async(std::launch::async, [] { return runtime_update_lock().wait(std::chrono::seconds(60)); });
  held.reset();
  auto next = waiter.get();
  EXPECT_TRUE(next) << "a lock freed within the bound was not handed on";
}

TEST_F(RuntimeInstallTest, SecondInstallWaitsForTheLockAndFindsTheFirstOnesWork) {
  test::SignedRuntime(fx.host(), "new library").publish();
  std::optional<RuntimeUpdateLock::Guard> held = runtime_update_lock().wait();
  auto first = std::async(std::launch::async, [&] { return install(); });
  auto second = std::async(std::launch::async, [&] { return install(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(fx.host().requests().empty()) << "both wait for the lock before the manifest";
  held.reset();
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  EXPECT_EQ(fx.host().count("GET", fakes::UpdateHost::runtime_manifest_path("stable")), 2u);
  EXPECT_EQ(file_requests(), 1u) << "the library was downloaded once";
}

}  // namespace
}  // namespace qlm::updates
