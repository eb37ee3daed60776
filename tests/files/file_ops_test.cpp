// The file engine on real files in a temp folder: link checks against real symbolic links, hard
// links and foreign owners, hashing, and the renames that put staged files in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "files/file_ops.hpp"
#include "files/folder_walk.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "files/staging_registry.hpp"
#include "platform/sha256_stream.hpp"
#include "support/temp_folder.hpp"

namespace qlm::files {
namespace {

namespace fs = std::filesystem;

// Opening for output empties an existing file, so a second call on the same path replaces its
// bytes.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

feed::Digest sha(const std::string& bytes) {
  platform::Sha256Stream s;
  s.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return s.finish();
}

// `outside` lies beside `game`, never in it, and is where the tests' links lead, so anything
// appearing there was written through a link. The umask of 022 gives new files no write permission
// for group or others, whatever the runner's own setting; the trust checks depend on that.
class FileOps : public ::testing::Test {
 protected:
  test::TempFolder temp;
  fs::path game = temp.path() / "game";
  fs::path outside = temp.path() / "outside";
  void SetUp() override {
    fs::create_directories(game);
    fs::create_directories(outside);
    ::umask(022);
  }
};

TEST_F(FileOps, SiblingsAppendTheirSuffixAfterTheExtension) {
  const auto target = join_game_path(game, "Morrow/Binaries/Win64/x.dll");
  EXPECT_EQ(target, game / "Morrow" / "Binaries" / "Win64" / "x.dll");
  // The suffix is added to the full name and does not replace the extension; otherwise x.dll and
  // x.pak would share one staging file.
  EXPECT_EQ(path_with_suffix(target, kNewSuffix), game / "Morrow" / "Binaries" / "Win64" / "x.dll.qlmnew");
  EXPECT_EQ(path_with_suffix(target, kPartSuffix).filename(), "x.dll.qlmpart");
  EXPECT_EQ(path_with_suffix(target, kBakSuffix).filename(), "x.dll.qlmbak");
}

TEST_F(FileOps, OverlayPathsRefuseUnsafeAndProtectedPaths) {
  EXPECT_EQ(checked_game_file_path(game, "Morrow/Content/Paks/extra.pak"),
            game / "Morrow/Content/Paks/extra.pak");
  // In order: a parent step, an empty segment, an absolute path, a backslash, a dot segment, an
  // empty path, a Windows device name and a trailing dot. The last two are one executable in
  // different letter case, so protection must ignore case.
  for (const char* bad : {"../x.dll", "a//b", "/abs", "a\\b", "a/./b", "", "CON.txt", "a/b.",
                          "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe",
                          "morrow/binaries/win64/gravewind-win64-shipping.EXE"}) {
    EXPECT_FALSE(checked_game_file_path(game, bad)) << bad;
  }
}

TEST_F(FileOps, LinkCheckFindsLinksAnywhereOnTheWay) {
  write(game / "Morrow/Binaries/Win64/plain.dll", "x");
  fs::create_directory_symlink(outside, game / "Morrow/Linked");
  write(game / "Morrow/Binaries/Win64/bak.dll", "x");
  // The target itself is a plain file here and only its backup sibling is a link, so the check has
  // to look at the siblings too.
  fs::create_symlink(outside / "target", game / "Morrow/Binaries/Win64/bak.dll.qlmbak");
  // A dangling link counts as absent for calls that follow links, so it is found only by looking
  // at the link itself.
  fs::create_symlink(outside / "missing", game / "Morrow/Binaries/Win64/dangling.dll");
  fs::create_symlink(outside / "missing", game / "Morrow/Binaries/Win64/part.dll.qlmpart");
  const fs::path linked_game = temp.path() / "linked-game";
  fs::create_directory_symlink(game, linked_game);
  // 250 bytes fit the usual 255-byte limit for a name, but ".qlmnew" makes it 257 and ".qlmpart"
  // 258.
  const std::string long_name(250, 'n');

  struct Case {
    fs::path folder;
    std::string relative;
    LinkCheck expected;
  };
  // Absent folders are Clear, since nothing there can lead elsewhere, and so is a path below a
  // plain file. Unreadable is kept apart from both, so a failed look is not taken for a clear one.
  const Case cases[] = {
      {game, "Morrow/Binaries/Win64/plain.dll", LinkCheck::Clear},
      {game, "Not/Yet/There/file.pak", LinkCheck::Clear},
      {temp.path() / "no-game-yet", "Morrow/x.dll", LinkCheck::Clear},
      {game, "Morrow/Linked/x.dll", LinkCheck::Link},
      {game, "Morrow/Binaries/Win64/bak.dll", LinkCheck::Link},
      {game, "Morrow/Binaries/Win64/dangling.dll", LinkCheck::Link},
      {game, "Morrow/Binaries/Win64/part.dll", LinkCheck::Link},
      {linked_game, "Morrow/Binaries/Win64/plain.dll", LinkCheck::Link},
      {game, "Morrow/Binaries/Win64/plain.dll/below", LinkCheck::Clear},
      // A legal 250-byte name whose siblings no longer fit a file name cannot be looked at.
      {game, "Morrow/" + long_name, LinkCheck::Unreadable},
  };
  for (const auto& c : cases) EXPECT_EQ(check_no_links(c.folder, c.relative), c.expected) << c.relative;
  // classify_path judges the one path it is given, and an absent path is Clear.
  EXPECT_EQ(classify_path(game / "Morrow/Linked"), LinkCheck::Link);
  EXPECT_EQ(classify_path(game / "absent"), LinkCheck::Clear);
  EXPECT_EQ(classify_path(game / "Morrow"), LinkCheck::Clear);
}

// A trailing separator makes lstat and O_NOFOLLOW look at what a link leads to; every way into
// the game folder takes the folder in its one form, so each still sees the link itself.
TEST_F(FileOps, TrailingSeparatorsNeverHideALinkedGameFolder) {
  write(game / "Morrow/Binaries/Win64/plain.dll", "x");
  const fs::path linked_game = temp.path() / "linked-game";
  fs::create_directory_symlink(game, linked_game);
  const std::string rel = "Morrow/Binaries/Win64/plain.dll";
  // The empty spelling is the baseline; the others must give the same answers.
  for (const std::string spelling : {"", "/", "//", "/./"}) {
    SCOPED_TRACE(spelling);
    // Joined as text so that the separators reach the functions exactly as spelled.
    const fs::path folder = linked_game.string() + spelling;
    EXPECT_EQ(classify_path(folder), LinkCheck::Link);
    EXPECT_EQ(check_no_links(folder, rel), LinkCheck::Link);
    EXPECT_FALSE(open_folder_no_follow(folder));
    EXPECT_FALSE(spot_of_path(fs::path(linked_game.string() + spelling) / "plain.dll"));
    // Refusal must not depend on whether the walk may create folders.
    for (const bool create : {false, true}) {
      auto walked = walk_to_game_file(folder, rel, create);
      ASSERT_FALSE(walked);
      EXPECT_EQ(walked.error().reason, LinkCheck::Link);
    }
    // The real folder spelled the same way is as clear as without the separator.
    EXPECT_EQ(check_no_links(fs::path(game.string() + spelling), rel), LinkCheck::Clear);
    EXPECT_TRUE(walk_to_game_file(fs::path(game.string() + spelling), rel, false));
  }
}

TEST_F(FileOps, TrustedRegularFileNeedsOneLinkOwnerAndNoForeignWriters) {
  write(game / "plain", "x");
  write(game / "linked", "x");
  // A second name raises the link count of the file itself to two, so "linked" fails although its
  // own name was not touched.
  fs::create_hard_link(game / "linked", game / "second-name");
  write(game / "group-writable", "x");
  fs::permissions(game / "group-writable", fs::perms::group_write, fs::perm_options::add);
  write(game / "world-writable", "x");
  fs::permissions(game / "world-writable", fs::perms::others_write, fs::perm_options::add);

  auto trusted = [&](const char* name) {
    auto handle = open_for_reading(game / name);
    return handle && is_trusted_regular_file(*handle);
  };
  EXPECT_TRUE(trusted("plain"));
  EXPECT_FALSE(trusted("linked"));
  EXPECT_FALSE(trusted("group-writable"));
  EXPECT_FALSE(trusted("world-writable"));
  // An empty handle is refused like an untrusted file, so callers need no separate test for it.
  EXPECT_FALSE(is_trusted_regular_file(FileHandle{}));

  write(game / "foreign", "x");
  // Giving a file away usually needs root; for other users the test is skipped here, after the
  // checks above have run.
  if (::chown((game / "foreign").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file away here";
  EXPECT_FALSE(trusted("foreign"));
}

TEST_F(FileOps, HashingReadsToTheEndInSteps) {
  write(game / "empty", "");
  // An empty file is a success with zero bytes and the digest of no input, not an error.
  auto empty = sha256_file(game / "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, 0u);
  EXPECT_EQ(feed::hex_lower(empty->sha256),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  // Two full steps and a remainder of 1234 bytes, so both full and short reads take part.
  std::string big(kHashStep * 2 + 1234, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  write(game / "big", big);
  auto whole = sha256_file(game / "big");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->bytes, big.size());
  EXPECT_EQ(whole->sha256, sha(big));

  // From the handle's position on, and the position is left at the end.
  auto handle = open_for_reading(game / "big");
  ASSERT_TRUE(handle);
  ASSERT_EQ(::lseek(handle->fd(), 1000, SEEK_SET), 1000);
  // The hash does not rewind: from offset 1000 it equals the digest of big.substr(1000). A caller
  // wanting the whole file must seek to the start first.
  auto tail = sha256_handle(*handle);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->sha256, sha(big.substr(1000)));
  EXPECT_EQ(::lseek(handle->fd(), 0, SEEK_CUR), static_cast<off_t>(big.size()));

  fs::create_symlink(game / "big", game / "link-to-big");
  // The link's target is readable and was hashed above, so the refusal is due to the link alone.
  EXPECT_FALSE(sha256_file(game / "link-to-big"));
  EXPECT_FALSE(sha256_file(game / "absent"));
}

TEST_F(FileOps, HeadReadsAtMost4096Bytes) {
  write(game / "ten-thousand", std::string(10'000, 'a') + "");
  auto head = read_handle_head(*open_for_reading(game / "ten-thousand"));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size(), 4096u);
  write(game / "short", "abc");
  // A file below the cap gives just its own bytes, three here, without padding.
  EXPECT_EQ(read_handle_head(*open_for_reading(game / "short"))->size(), 3u);
}

TEST_F(FileOps, RenameByHandleReplacesTheTargetAndClosesTheHandle) {
  write(game / "f.dll.qlmpart", "new");
  write(game / "f.dll.qlmnew", "old");
  auto handle = open_part_file(game / "f.dll.qlmpart");
  ASSERT_TRUE(handle);
  // Kept as a plain number because the handle is moved away; fcntl then answers -1 once that
  // descriptor is closed.
  const int fd = handle->fd();
  ASSERT_TRUE(rename_by_handle(std::move(*handle), game / "f.dll.qlmnew"));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(read(game / "f.dll.qlmnew"), "new");
  EXPECT_FALSE(fs::exists(game / "f.dll.qlmpart"));

  // A failed rename still closes it.
  write(game / "g.qlmpart", "g");
  auto other = open_part_file(game / "g.qlmpart");
  ASSERT_TRUE(other);
  const int other_fd = other->fd();
  // Removing the name while the file stays open leaves the rename without a source, which forces
  // the failure.
  fs::remove(game / "g.qlmpart");
  EXPECT_FALSE(rename_by_handle(std::move(*other), game / "g.qlmnew"));
  EXPECT_EQ(::fcntl(other_fd, F_GETFD), -1);
}

TEST_F(FileOps, RenameByHandleNoticesAFileSwappedUnderItsName) {
  write(game / "s.qlmpart", "verified");
  auto handle = open_part_file(game / "s.qlmpart");
  ASSERT_TRUE(handle);
  // The handle still refers to the file now called s.moved, while the name s.qlmpart belongs to a
  // different file. Renaming by name alone would put "planted" in place of the bytes that were
  // opened.
  fs::rename(game / "s.qlmpart", game / "s.moved");
  write(game / "s.qlmpart", "planted");
  auto renamed = rename_by_handle(std::move(*handle), game / "s.qlmnew");
  ASSERT_FALSE(renamed);
  // ESTALE sets this case apart from an ordinary rename error.
  EXPECT_EQ(renamed.error().value(), ESTALE);
}

TEST_F(FileOps, MoveReplaceReplacesAndRefusesMissingSources) {
  write(game / "a/file.qlmnew", "fresh");
  write(game / "a/file", "stale");
  ASSERT_TRUE(move_replace(game / "a/file.qlmnew", game / "a/file"));
  EXPECT_EQ(read(game / "a/file"), "fresh");
  EXPECT_FALSE(fs::exists(game / "a/file.qlmnew"));
  // Into another folder (a backup beside the originals, say).
  write(game / "b/keep", "k");
  ASSERT_TRUE(move_replace(game / "a/file", game / "b/file.qlmbak"));
  EXPECT_EQ(read(game / "b/file.qlmbak"), "fresh");
  // The source was moved away just above, so this is a missing source.
  EXPECT_FALSE(move_replace(game / "a/file", game / "b/other"));
  // The target's folder reached through a link is refused.
  fs::create_directory_symlink(outside, game / "c");
  write(game / "d", "d");
  EXPECT_FALSE(move_replace(game / "d", game / "c/d"));
  EXPECT_FALSE(fs::exists(outside / "d"));
}

TEST_F(FileOps, RecreatePartFileRemovesFilesAndLinksButNotFolders) {
  fs::create_directories(game / "dir.qlmpart");
  auto folder = recreate_part_file(game / "dir.qlmpart");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, StagingFailure::Kind::UnsafePath);
  // Link is also the reason given for a folder in the file's place, so it does not prove that a
  // symbolic link was found.
  EXPECT_EQ(folder.error().reason, LinkCheck::Link);
  EXPECT_TRUE(fs::is_directory(game / "dir.qlmpart"));

  write(outside / "victim", "keep me");
  fs::create_symlink(outside / "victim", game / "link.qlmpart");
  // Remembered beforehand to show that recreating also drops the entry: the new file is empty and
  // shares nothing with what was remembered.
  remember_staging_file(game / "link.qlmpart");
  auto relinked = recreate_part_file(game / "link.qlmpart");
  ASSERT_TRUE(relinked);
  EXPECT_FALSE(is_remembered_staging_file(game / "link.qlmpart"));
  EXPECT_FALSE(fs::is_symlink(game / "link.qlmpart"));
  EXPECT_EQ(fs::file_size(game / "link.qlmpart"), 0u);
  // Only the link was removed; truncating through it would have emptied this file.
  EXPECT_EQ(read(outside / "victim"), "keep me");

  write(game / "old.qlmpart", "partial");
  auto fresh = recreate_part_file(game / "old.qlmpart");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(is_trusted_regular_file(*fresh));
  EXPECT_EQ(fs::file_size(game / "old.qlmpart"), 0u);
  EXPECT_EQ(::write(fresh->fd(), "ab", 2), 2);
}

TEST_F(FileOps, OpeningRefusesLinksFoldersAndMissingFiles) {
  write(outside / "victim", "v");
  fs::create_symlink(outside / "victim", game / "p.qlmpart");
  EXPECT_FALSE(open_part_file(game / "p.qlmpart"));
  EXPECT_FALSE(open_part_file(game / "absent.qlmpart"));
  // Opening must not create the file; that is left to create_part_file and recreate_part_file.
  EXPECT_FALSE(fs::exists(game / "absent.qlmpart"));
  fs::create_directories(game / "d.qlmpart");
  EXPECT_FALSE(open_part_file(game / "d.qlmpart"));
  ::mkfifo((game / "fifo.qlmnew").c_str(), 0600);
  // A plain read-only open of a FIFO waits for a writer. Either outcome is accepted below: a
  // refused open, or a handle that fails the trust check.
  auto fifo = open_for_reading(game / "fifo.qlmnew");  // must not hang
  EXPECT_TRUE(!fifo || !is_trusted_regular_file(*fifo));
}

TEST_F(FileOps, StagingRegistryRemembersExactPaths) {
  const auto p = game / "x.dll.qlmpart";
  EXPECT_FALSE(is_remembered_staging_file(p));
  remember_staging_file(p);
  EXPECT_TRUE(is_remembered_staging_file(p));
  // Paths are compared as written, without folding case or removing dot segments, so remember, ask
  // and forget must use the same spelling.
  EXPECT_FALSE(is_remembered_staging_file(game / "X.dll.qlmpart"));
  EXPECT_FALSE(is_remembered_staging_file(game / "." / "x.dll.qlmpart"));
  forget_staging_file(p);
  EXPECT_FALSE(is_remembered_staging_file(p));
}

TEST_F(FileOps, WalkCreatesFoldersAndKeepsWorkingOnTheFoldersItOpened) {
  auto spot = walk_to_game_file(game, "Morrow/Content/Paks/a.pak", true);
  ASSERT_TRUE(spot);
  EXPECT_TRUE(fs::is_directory(game / "Morrow/Content/Paks"));
  EXPECT_EQ(spot->path, game / "Morrow/Content/Paks/a.pak");

  // The folder is swapped for a link after the walk: the write still lands in the folder that
  // was walked, never through the link.
  fs::rename(game / "Morrow/Content/Paks", game / "Morrow/Content/Paks.moved");
  fs::create_directory_symlink(outside, game / "Morrow/Content/Paks");
  // The sibling comes from the spot and not from the path text, so the part file is created in the
  // folder opened by the walk, now named Paks.moved.
  auto part = create_part_file(spot->sibling(kPartSuffix));
  ASSERT_TRUE(part);
  EXPECT_TRUE(fs::exists(game / "Morrow/Content/Paks.moved/a.pak.qlmpart"));
  EXPECT_TRUE(fs::is_empty(outside));

  // A new walk starts from the names again and therefore meets the link.
  auto refused = walk_to_game_file(game, "Morrow/Content/Paks/a.pak", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, LinkCheck::Link);
  EXPECT_TRUE(fs::is_empty(outside));

  write(game / "file-not-folder", "x");
  // A plain file where a folder is needed also stops the walk, even with creation allowed, but
  // under another reason than a link.
  auto blocked = walk_to_game_file(game, "file-not-folder/x.pak", true);
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().reason, LinkCheck::Link);
}

}  // namespace
}  // namespace qlm::files
