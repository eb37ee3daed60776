// The checks of the game folder against the applied record and the count of foreign files.
#include <gtest/gtest.h>

#include <thread>

#include "overlay/applied_checks.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/file_identity.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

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
  bool planted = true;  // whether a case's link could be made
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> failing;
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"changed content", [&] { put_file(f.game / kAshveil, "ashveil v2 !!!!!!"); }, {kAshveil}},
      {"missing file", [&] { fs::remove(f.game / kTransport); }, {kTransport}},
      {"second hard link",
       [&] { fs::create_hard_link(f.game / kProxy, temp.path() / "other-name"); },
       {kProxy}},
      {"link in place",
       [&] {
         fs::rename(f.game / kProxy, temp.path() / "proxy");
         planted = test::make_link(temp.path() / "proxy", f.game / kProxy, false);
       },
       {kProxy}},
#ifndef _WIN32
      // Windows keeps no mode bits: its form of another writer is an access list.
      {"group may write",
       [&] { fs::permissions(f.game / kTransport, fs::perms::group_write, fs::perm_options::add); },
       {kTransport}},
#endif
      {"two faults, record order",
       [&] {
         put_file(f.game / kTransport, "transport v3");
         fs::remove(f.game / kAshveil);
       },
       {kAshveil, kTransport}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp.path());
    fs::create_directories(temp.path());
    const Applied fresh = applied_after_commit();
    planted = true;
    c.change();
    if (!planted) {
      // Wine's CreateSymbolicLinkW makes no link: that fault cannot be set up there.
      EXPECT_TRUE(test::under_wine()) << "cannot make the link";
      continue;
    }
    EXPECT_EQ(failing(fresh), c.failing);
  }
  (void)a;
}

TEST_F(AppliedChecks, PaksAreKnownByIdentityAndChangeTimeOrByDigest) {
  Applied a = applied_after_commit();
  auto pak_entry =
      std::find_if(a.files.begin(), a.files.end(), [](auto& x) { return x.role == "CONTENT_PAK"; });
  ASSERT_NE(pak_entry, a.files.end());
  ASSERT_TRUE(pak_entry->stamp.has_value());
  const auto pak = f.game / kPak;
  EXPECT_TRUE(failing(a).empty());

  // Same size, same modification time, other content: the change time gives it away.
  const auto modified = std::filesystem::last_write_time(pak);
  const auto size = std::filesystem::file_size(pak);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  put_file(pak, std::string(size, 'x'));
  test::set_modified_time(pak, modified);
  ASSERT_EQ(std::filesystem::last_write_time(pak), modified);
  ASSERT_EQ(std::filesystem::file_size(pak), size);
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
  put_file(bins / "extra.dll", "x");    // counts
  put_file(bins / "Ashveil.DLL", "x");  // in the release, case aside
  put_file(bins / "dxgi.dll", "x");     // protected
  put_file(bins / "game.exe", "x");
#ifndef _WIN32
  put_file(bins / "bad\xff.dll", "x");  // not valid Unicode: skipped (Windows names are UTF-16 text)
#endif
  Release r = release_v2();
  Ledger l{1, {{"Morrow/Content/Paks/zzz_ashveil_LISTED.pak", std::string(64, 'a')}}};
  EXPECT_EQ(count_foreign_files(f.game, r, l), 2u);
  std::filesystem::remove_all(bins);
  EXPECT_EQ(count_foreign_files(f.game, r, l), 1u);
  EXPECT_EQ(count_foreign_files(temp.path() / "nowhere", r, l), 0u);
}

}  // namespace
}  // namespace qlm::overlay
