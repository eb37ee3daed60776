#include "platform/data_folders.hpp"

#include <gtest/gtest.h>

#include "platform/free_space.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

using test::EnvGuard;

struct FolderCase {
  const char* windows;  // APPDATA / LOCALAPPDATA
  const char* xdg;
  const char* home;
  const char* roaming;  // expected, or null for a failure
  const char* local;
};

TEST(DataFolders, ResolveInOrderOfPrecedence) {
  const FolderCase cases[] = {
      {"/w", "/x", "/h", "/w", "/w"},
      {nullptr, "/x", "/h", "/x", "/x"},
      {nullptr, nullptr, "/h", "/h/.config", "/h/.local/share"},
      {"", "", "/h", "/h/.config", "/h/.local/share"},               // empty counts as unset
      {nullptr, "relative", "/h", "/h/.config", "/h/.local/share"},  // XDG ignores relative values
      // A folder is always in its one form, so no link check downstream sees a trailing "/".
      {"/w//", "/x", "/h", "/w", "/w"},
      {nullptr, "/x/./", "/h", "/x", "/x"},
      {nullptr, nullptr, "/h/", "/h/.config", "/h/.local/share"},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    for (const char* v : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"})
      env.unset(v);
    if (c.windows) {
      env.set("APPDATA", c.windows);
      env.set("LOCALAPPDATA", c.windows);
    }
    if (c.xdg) {
      env.set("XDG_CONFIG_HOME", c.xdg);
      env.set("XDG_DATA_HOME", c.xdg);
    }
    if (c.home) env.set("HOME", c.home);
    auto roaming = roaming_data_dir();
    auto local = local_data_dir();
    SCOPED_TRACE(c.roaming ? c.roaming : "(none)");
    if (c.roaming) {
      ASSERT_TRUE(roaming.has_value());
      EXPECT_EQ(roaming->string(), c.roaming);
      ASSERT_TRUE(local.has_value());
      EXPECT_EQ(local->string(), c.local);
    } else {
      EXPECT_FALSE(roaming.has_value());
      EXPECT_FALSE(local.has_value());
    }
  }
}

TEST(DataFolders, TheCacheFolderIsTheLocalFolderOnTheOtherPlatformElseXdgCache) {
  EnvGuard env;
  for (const char* v : {"LOCALAPPDATA", "XDG_CACHE_HOME", "HOME"}) env.unset(v);
  EXPECT_FALSE(cache_data_dir().has_value());
  env.set("HOME", "/h");
  EXPECT_EQ(cache_data_dir()->string(), "/h/.cache");
  env.set("XDG_CACHE_HOME", "/c/");
  EXPECT_EQ(cache_data_dir()->string(), "/c");
  env.set("LOCALAPPDATA", "/l");
  EXPECT_EQ(cache_data_dir()->string(), "/l");
}

TEST(FreeSpace, MeasuresNearestExistingAncestor) {
  test::TempFolder tmp;
  const auto here = free_disk_space(tmp.path());
  ASSERT_TRUE(here.ok);
  EXPECT_GT(here.bytes, 0u);
  const auto below = free_disk_space(tmp.path() / "not" / "yet");
  ASSERT_TRUE(below.ok);
  // Same volume; other writers may change the figure a little between the two calls.
  const auto diff = below.bytes > here.bytes ? below.bytes - here.bytes : here.bytes - below.bytes;
  EXPECT_LT(diff, 512u * 1024 * 1024);
  test::write_file(tmp.path() / "file", "x");
  EXPECT_TRUE(free_disk_space(tmp.path() / "file").ok);
  // A relative path whose first component is missing has no existing ancestor.
  EXPECT_FALSE(free_disk_space("qlm-no-such-folder-xyz/a").ok);
}

}  // namespace
}  // namespace qlm::platform
