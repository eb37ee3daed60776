// The held form of a verified protected file keeps the hashed file open: a name swapped after
// the hash does not change what is held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "install/verify/protected_files.hpp"
#include "support/temp_folder.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

TEST(ProtectedFileHold, ASwappedNameDoesNotChangeWhatIsHeld) {
  clear_protected_caches_for_tests();
  test::TempFolder dir;
  const auto exe = dir.path() / "Gravewind-Win64-Shipping.exe";
  test::write_file(exe, "abc");
  auto held = verify_and_hold_protected_file(exe);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  test::write_file(dir.path() / "swap", "evil");
  fs::rename(dir.path() / "swap", exe);
  char buffer[8] = {};
  ASSERT_EQ(::pread(held->fd.get(), buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

// What runs loads the names, not the held files: a swap after the hash is found before the start.
TEST(ProtectedFileHold, ANameSwappedUnderTheHoldIsFoundBeforeTheStart) {
  clear_protected_caches_for_tests();
  test::TempFolder dir;
  const auto library = dir.path() / "Ashveil.dll";
  test::write_file(library, "library");
  auto held = verify_and_hold_protected_file(library);
  ASSERT_TRUE(held);
  EXPECT_TRUE(held_file_still_named(*held));
  test::write_file(dir.path() / "swap", "library");
  fs::rename(dir.path() / "swap", library);
  const auto swapped = held_file_still_named(*held);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().text(), "CORE_VERIFY_FILE_IDENTITY");
  fs::remove(library);
  EXPECT_FALSE(held_file_still_named(*held));
}

}  // namespace
}  // namespace qlm::install
