// Pinning a program before it starts: the file behind the pin is the one that was checked,
// whatever happens to its name afterwards; links on the way and at the file are refused.
#include "platform/exe_pin.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>

#include "platform/volume_kind.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

std::array<std::uint8_t, 32> sha(const std::string& bytes) {
  std::array<std::uint8_t, 32> out{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

class ExePin : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = dir_.path() / "Win64" / "Gravewind-Win64-Shipping.exe";
    fs::create_directories(exe_.parent_path());
    test::write_file(exe_, std::string(200'000, 'g'));
    auto probe = ::open(dir_.path().c_str(), O_PATH);
    local_ = volume_kind(probe) == VolumeKind::local;
    ::close(probe);
  }
  test::TempFolder dir_;
  fs::path exe_;
  bool local_ = true;
};

TEST_F(ExePin, TheDigestIsTheFileThatWasPinnedEvenAfterASwap) {
  if (!local_) GTEST_SKIP() << "the temporary folder is not on a local disk";
  auto pinned = pin_game_exe(exe_);
  ASSERT_TRUE(pinned) << static_cast<int>(pinned.error().kind);
  EXPECT_EQ(pinned->final_path(), exe_.string());
  // Another file renamed over the name: the pin still holds the checked one.
  const auto swapped = dir_.path() / "other.exe";
  test::write_file(swapped, "evil");
  fs::rename(swapped, exe_);
  auto digest = check_pinned_game_exe(*pinned);
  ASSERT_TRUE(digest);
  EXPECT_EQ(*digest, sha(std::string(200'000, 'g')));
  // A second digest starts again from the first byte.
  EXPECT_EQ(*check_pinned_game_exe(*pinned), *digest);
  // Pinning the name again pins the new file.
  EXPECT_EQ(*check_pinned_game_exe(*pin_game_exe(exe_)), sha("evil"));
}

TEST_F(ExePin, RefusesLinksFoldersAndOtherPaths) {
  if (!local_) GTEST_SKIP() << "the temporary folder is not on a local disk";
  const auto link = dir_.path() / "link.exe";
  fs::create_symlink(exe_, link);
  EXPECT_EQ(pin_game_exe(link).error().kind, PinError::Kind::not_plain);
  EXPECT_EQ(pin_game_exe(exe_.parent_path()).error().kind, PinError::Kind::not_plain);
  const auto via = dir_.path() / "via";
  fs::create_directory_symlink(exe_.parent_path(), via);
  EXPECT_EQ(pin_game_exe(via / exe_.filename()).error().kind, PinError::Kind::other_path);
  auto missing = pin_game_exe(dir_.path() / "missing.exe");
  EXPECT_EQ(missing.error(), (PinError{PinError::Kind::cannot_open, ENOENT}));
  // Spellings of the same path pin the same file.
  EXPECT_TRUE(pin_game_exe(dir_.path().string() + "//Win64/./Gravewind-Win64-Shipping.exe"));
  EXPECT_EQ(normalize_path_text("/a//b/./c/"), "/a/b/c");
}

TEST_F(ExePin, MemoryVolumesAreNotLocal) {
  struct statfs info {};
  if (::statfs("/dev/shm", &info) != 0 || info.f_type != 0x01021994) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const fs::path exe = fs::path("/dev/shm") / ("qlm-pin-" + std::to_string(::getpid()) + ".exe");
  test::write_file(exe, "MZ");
  EXPECT_EQ(pin_game_exe(exe).error().kind, PinError::Kind::not_local);
  fs::remove(exe);
}

}  // namespace
}  // namespace qlm::platform
