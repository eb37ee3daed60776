// The runtime folder on Windows: a folder of the launcher's in the user's own temporary folder,
// made when missing and used again; something other than a folder in its place is refused.
#include "platform/runtime_folder.hpp"

#include <gtest/gtest.h>

#include "platform/utf8_path.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

TEST(WindowsRuntimeFolder, IsTheTemporaryFoldersOwnAndRefusesAFileInItsPlace) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("TMP", platform::path_utf8(dir.path()));
  env.set("TEMP", platform::path_utf8(dir.path()));
  auto made = platform::runtime_folder();
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(std::filesystem::equivalent(*made, dir.path() / "qlm-runtime"));
  EXPECT_TRUE(std::filesystem::is_directory(*made));
  EXPECT_EQ(platform::runtime_folder(), made);

  test::TempFolder other;
  env.set("TMP", platform::path_utf8(other.path()));
  env.set("TEMP", platform::path_utf8(other.path()));
  test::write_file(other.path() / "qlm-runtime", "");
  auto refused = platform::runtime_folder();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("is not a private folder of this user"), std::string::npos)
      << refused.error();
}

}  // namespace
}  // namespace qlm
