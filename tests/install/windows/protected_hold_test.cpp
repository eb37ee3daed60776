// The held form of a verified protected file holds it open shared for reading only: until it is
// released nobody can write, rename, delete or replace the hashed file, and anyone may read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "install/verify/protected_files.hpp"
#include "support/temp_folder.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

TEST(ProtectedFileHold, TheHashedFileCannotChangeUntilReleased) {
  clear_protected_caches_for_tests();
  test::TempFolder dir;
  const auto exe = dir.path() / "Gravewind-Win64-Shipping.exe";
  test::write_file(exe, "abc");
  test::write_file(dir.path() / "swap", "evil");
  std::error_code ec;
  {
    auto held = verify_and_hold_protected_file(exe);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(std::ofstream(exe, std::ios::binary | std::ios::app)) << "written while held";
    fs::rename(dir.path() / "swap", exe, ec);
    EXPECT_TRUE(ec) << "replaced while held";
    fs::rename(exe, dir.path() / "moved.exe", ec);
    EXPECT_TRUE(ec) << "renamed while held";
    EXPECT_FALSE(fs::remove(exe, ec)) << "deleted while held";
    EXPECT_EQ(test::read_file(exe), "abc");
  }
  fs::rename(dir.path() / "swap", exe, ec);
  EXPECT_FALSE(ec) << "released: " << ec.message();
  EXPECT_EQ(test::read_file(exe), "evil");
}

}  // namespace
}  // namespace qlm::install
