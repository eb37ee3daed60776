// The folder-bound reads of "applied.json".
#include <gtest/gtest.h>

#include "app/json_record_file.hpp"
#include "overlay/applied_reads.hpp"
#include "overlay/state_folder.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

// Every step shares the one applied.json in the store, so each expectation depends on the write or
// removal just before it.
TEST(AppliedReads, BoundToTheFolderByteForByte) {
  test::TempFolder temp;
  const app::JsonFileStore store(temp.path());
  // A folder in this system's own spelling; "/" separates on either system.
  const std::string base = temp.path().string();
  // The folder is never created on disk: the reads match on its path text alone.
  const std::filesystem::path folder = temp.path() / "games" / "Gravewind";
  Applied a{1, applied_folder_text(folder), "stable", 3, 1, "3.0", std::string(64, 'a'), 10, {}};
  a.files.push_back(AppliedFile{"Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER", "base", 5, "h1", {}});
  ASSERT_TRUE(app::write_json_file(store, kAppliedFile, a));

  EXPECT_EQ(read_applied_for_folder(store, folder), a);
  // Another letter case, a longer name and a ".." detour each count as another folder, even though
  // the detour leads back to the same place.
  for (const std::string& other :
       {base + "/games/gravewind", base + "/games/Gravewind2", base + "/games/../games/Gravewind"}) {
    EXPECT_FALSE(read_applied_for_folder(store, other).has_value()) << other;
    EXPECT_TRUE(std::holds_alternative<NoAppliedRecord>(read_applied_record(store, other))) << other;
  }
  // Spellings of the one folder (a trailing separator, a doubled one) are that folder, on either side.
  for (const std::string& same :
       {base + "/games/Gravewind/", base + "/games//Gravewind", base + "/games/./Gravewind"})
    EXPECT_EQ(read_applied_for_folder(store, same), a) << same;
  EXPECT_EQ(applied_folder_text(base + "/games/Gravewind/"), folder.string());
  Applied slashed = a;
  // The stored side is evened out too, so a record that keeps a trailing slash still matches. The
  // plain record is written back afterwards for the steps below.
  slashed.folder = base + "/games/Gravewind/";
  ASSERT_TRUE(app::write_json_file(store, kAppliedFile, slashed));
  EXPECT_TRUE(read_applied_for_folder(store, folder).has_value());
  ASSERT_TRUE(app::write_json_file(store, kAppliedFile, a));
  // The folder matches here, but the record's one file has the role INTERNAL_SERVER, so the answer
  // differs from that for a wrong folder.
  EXPECT_TRUE(std::holds_alternative<NoStarterEntry>(read_applied_record(store, folder)));
  a.files.push_back(AppliedFile{"Morrow/Binaries/Win64/AshveilStarter.exe", "STARTER", "base", 7, "h2", {}});
  ASSERT_TRUE(app::write_json_file(store, kAppliedFile, a));
  auto starter = read_applied_record(store, folder);
  ASSERT_TRUE(std::holds_alternative<StarterEntry>(starter));
  // Digest and size come from the entry with the role STARTER, not from the first file, which
  // holds "h1" and 5.
  EXPECT_EQ(std::get<StarterEntry>(starter).sha256, "h2");
  EXPECT_EQ(std::get<StarterEntry>(starter).size, 7u);

#ifndef _WIN32
  // A folder that is not valid UTF-8 is compared in its text form (Windows names are UTF-16 text).
  const std::filesystem::path odd = "/games/Grave\xffwind";
  // The invalid byte 0xff becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(applied_folder_text(odd), "/games/Grave\xef\xbf\xbdwind");
#endif

  // Unreadable: no record for the folder read, "no starter" for the play flow's read.
  test::write_file(temp.path() / "applied.json", R"({"version":1,"folder":"/games/Gravewind","Stamp":1})");
  EXPECT_FALSE(read_applied_for_folder(store, folder).has_value());
  // The text names a folder other than the one asked for, yet the answer is not NoAppliedRecord;
  // that one is left for a missing file, as below, or a readable record of another folder.
  EXPECT_TRUE(std::holds_alternative<NoStarterEntry>(read_applied_record(store, folder)));
  std::filesystem::remove(temp.path() / "applied.json");
  EXPECT_TRUE(std::holds_alternative<NoAppliedRecord>(read_applied_record(store, folder)));
}

TEST(AppliedReads, ReleaseMatchAndVersion) {
  Applied a{1, "f", "beta", 4, 1, "1.2.3-rc_1+b", std::string(64, 'c'), 0, {}};
  Release r;
  r.channel = "beta";
  r.sequence = 4;
  r.content_digest = std::string(64, 'c');
  EXPECT_TRUE(release_matches_applied(r, a));
  // Channel and sequence still agree, so the digest alone breaks the match.
  r.content_digest = std::string(64, 'd');
  EXPECT_FALSE(release_matches_applied(r, a));
  EXPECT_EQ(installed_overlay_version(a), "1.2.3-rc_1+b");
  // Refused are an empty version, one of 65 characters, and one with a space or a slash; the dot,
  // hyphen, underscore and plus sign passed above.
  for (std::string bad : {std::string(), std::string(65, '1'), std::string("1.0 beta"), std::string("1/0")}) {
    a.release_version = bad;
    EXPECT_FALSE(installed_overlay_version(a).has_value()) << bad;
  }
  // 64 characters is the longest length accepted.
  a.release_version = std::string(64, '9');
  EXPECT_TRUE(installed_overlay_version(a).has_value());
}

}  // namespace
}  // namespace qlm::overlay
