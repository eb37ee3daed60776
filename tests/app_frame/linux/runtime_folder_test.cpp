// Linux only: the runtime folder is XDG_RUNTIME_DIR when that is private by its mode bits, else a
// private folder of the user's under the temporary folder. Windows keeps it in the user's own
// temporary folder, checked by owner (windows/runtime_folder_test.cpp).
#include "platform/runtime_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.hpp"

namespace qlm {
namespace {

TEST(RuntimeFolder, IsPrivateAndRefusesAnOpenRuntimeFolder) {
  test::TempFolder dir;
  test::EnvGuard env;
  ::chmod(dir.path().c_str(), 0700);
  env.set("XDG_RUNTIME_DIR", dir.path().string());
  EXPECT_EQ(platform::runtime_folder(), dir.path());
  ::chmod(dir.path().c_str(), 0777);
  auto fallback = platform::runtime_folder();
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_NE(*fallback, dir.path());
  struct stat st {};
  ASSERT_EQ(::stat(fallback->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A named folder that does not exist yet is made private.
  env.set("XDG_RUNTIME_DIR", (dir.path() / "run").string());
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(platform::runtime_folder(), dir.path() / "run");
}

}  // namespace
}  // namespace qlm
