// The checks of the game folder against the applied record and the count of foreign files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "overlay/applied_checks.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

using namespace fixture;

class AppliedChecks : public ::testing::Test {
 protected:
  test::TempFolder temp;
  Folders f{temp.path() / "game", temp.path() / "state"};
  ApplyContext ctx{f.game, f.state};

  // The record a real commit wrote, stamps included.
  Applied applied_after_commit() {
    make_before(f);
    EXPECT_TRUE(apply_overlay_release(ctx, release_v2(), f.game.string(), false, 1, {}).has_value());
    return app::read_json_file<Applied>(app::JsonFileStore(f.state), kAppliedFile).value().value();
  }
  std::vector<std::string> failing(const Applied& a) {
    auto check = check_applied_files(f.game, a);
    if (auto* failed = std::get_if<AppliedFilesFailed>(&check)) return failed->paths;
    return {};
  }
};

TEST_F(AppliedChecks, CommittedFilesPassAndAreHeldOpen) {
  const Applied a = applied_after_commit();
  auto check = check_applied_files(f.game, a);
  auto* held = std::get_if<AppliedFilesHeld>(&check);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->files.size(), 3u);  // the stamped pak is judged without opening it
  for (const auto& h : held->files) EXPECT_TRUE(h.is_open());

  Applied empty = a;
  empty.files.clear();
  auto none = check_applied_files(f.game, empty);
  ASSERT_TRUE(std::holds_alternative<AppliedFilesHeld>(none));
  EXPECT_TRUE(std::get<AppliedFilesHeld>(none).files.empty());
}

TEST_F(AppliedChecks, EachFaultFailsItsFileAlone) {
  const Applied a = applied_after_commit();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> failing;
  };
  const Case cases[] = {
      {"changed content", [&] { put_file(f.game / kAshveil, "ashveil v2 !!!!!!"); }, {kAshveil}},
      {"missing file", [&] { std::filesystem::remove(f.game / kTransport); }, {kTransport}},
      {"second hard link",
       [&] { ::link((f.game / kProxy).c_str(), (temp.path() / "other-name").c_str()); },
       {kProxy}},
      {"link in place", [&] {
         std::filesystem::rename(f.game / kProxy, temp.path() / "proxy");
         std::filesystem::create_symlink(temp.path() / "proxy", f.game / kProxy);
       },
       {kProxy}},
      {"group may write", [&] { ::chmod((f.game / kTransport).c_str(), 0664); }, {kTransport}},
      {"two faults, record order",
       [&] {
         put_file(f.game / kTransport, "transport v3");
         std::filesystem::remove(f.game / kAshveil);
       },
       {kAshveil, kTransport}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(temp.path());
    std::filesystem::create_directories(temp.path());
    const Applied fresh = applied_after_commit();
    c.change();
    EXPECT_EQ(failing(fresh), c.failing);
  }
  (void)a;
}

TEST_F(AppliedChecks, PaksAreKnownByIdentityAndChangeTimeOrByDigest) {
  Applied a = applied_after_commit();
  auto pak_entry = std::find_if(a.files.begin(), a.files.end(), [](auto& x) { return x.role == "CONTENT_PAK"; });
  ASSERT_NE(pak_entry, a.files.end());
  ASSERT_TRUE(pak_entry->stamp.has_value());
  const auto pak = f.game / kPak;
  EXPECT_TRUE(failing(a).empty());

  // Same size, same modification time, other content: the change time gives it away.
  struct stat before {};
  ASSERT_EQ(::stat(pak.c_str(), &before), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string other(static_cast<std::size_t>(before.st_size), 'x');
  put_file(pak, other);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, pak.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(pak.c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(failing(a), (std::vector<std::string>{kPak}));

  // A stamp one off fails; the right file put back under another inode fails too.
  put_file(pak, *after_state().at(kPak));
  Applied restamped = app::read_json_file<Applied>(app::JsonFileStore(f.state), kAppliedFile).value().value();
  EXPECT_EQ(failing(restamped), (std::vector<std::string>{kPak}));

  // Without a stamp the pak is hashed: the right content passes, other content of its size fails.
  for (auto& file : a.files) file.stamp.reset();
  EXPECT_TRUE(failing(a).empty());
  put_file(pak, std::string(pak_entry->size, 'y'));
  EXPECT_EQ(failing(a), (std::vector<std::string>{kPak}));
  // Wrong size fails either way.
  put_file(pak, "short");
  EXPECT_EQ(failing(a), (std::vector<std::string>{kPak}));
}

TEST_F(AppliedChecks, ForeignFiles) {
  const auto paks = f.game / "Morrow/Content/Paks";
  const auto bins = f.game / "Morrow/Binaries/Win64";
  put_file(paks / "ZZZ_ASHVEIL_EXTRA.PAK", "x");    // counts: prefix and extension in any case
  put_file(paks / "zzz_ashveil_listed.pak", "x");   // in the ledger
  put_file(paks / "zzz_ashveil_trade_P.pak", "x");  // in the release
  put_file(paks / "other.pak", "x");                // not the overlay's pattern
  put_file(paks / "zzz_ashveil_x.pak.qlmbak", "x");
  put_file(bins / "extra.dll", "x");                // counts
  put_file(bins / "Ashveil.DLL", "x");              // in the release, case aside
  put_file(bins / "dxgi.dll", "x");                 // protected
  put_file(bins / "game.exe", "x");
  put_file(bins / "bad\xff.dll", "x");              // not valid Unicode: skipped
  Release r = release_v2();
  Ledger l{1, {{"Morrow/Content/Paks/zzz_ashveil_LISTED.pak", std::string(64, 'a')}}};
  EXPECT_EQ(count_foreign_files(f.game, r, l), 2u);
  std::filesystem::remove_all(bins);
  EXPECT_EQ(count_foreign_files(f.game, r, l), 1u);
  EXPECT_EQ(count_foreign_files(temp.path() / "nowhere", r, l), 0u);
}

}  // namespace
}  // namespace qlm::overlay
