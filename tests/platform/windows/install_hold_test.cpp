// The install hold on Windows: the session's named mutex, then the lock file opened without
// sharing; whichever another holder has, the next take answers held.
#include <gtest/gtest.h>

#include <random>

#include "platform/install_hold.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

std::string unique_name() {
  std::random_device random;
  return "Local\\qlm-test-install-" + std::to_string(random()) + std::to_string(random());
}

TEST(WindowsInstallHold, TheMutexOrTheUnsharedFileKeepsASecondTakeOut) {
  test::TempFolder dir;
  const auto file = dir.path() / "com.quillmor.launcher-install-test";
  const std::string name = unique_name();
  EXPECT_EQ(take_install_hold(name, file), HoldOutcome::acquired);
  EXPECT_TRUE(std::filesystem::exists(file));
  // The same mutex: held, whatever file is named.
  EXPECT_EQ(take_install_hold(name, dir.path() / "other"), HoldOutcome::held);
  // Another session's mutex name, the same file: the file is not shared, so held as well.
  EXPECT_EQ(take_install_hold(unique_name(), file), HoldOutcome::held);
  // A folder where the file should be is no hold at all.
  std::filesystem::create_directories(dir.path() / "folder");
  EXPECT_EQ(take_install_hold(unique_name(), dir.path() / "folder"), HoldOutcome::not_held);
}

}  // namespace
}  // namespace qlm::platform
