// The one form of a folder path: spellings of one folder meet, and nothing changes what a path
// names (".." and a "//" root stay, links are never looked up).
#include "platform/folder_path.hpp"

#include <gtest/gtest.h>

namespace qlm::platform {
namespace {

TEST(FolderPath, SpellingsOfOneFolderMeet) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/p/Games/Gravewind", "/home/p/Games/Gravewind"},
      {"/home/p/Games/Gravewind/", "/home/p/Games/Gravewind"},
      {"/home/p/Games/Gravewind//", "/home/p/Games/Gravewind"},
      {"/home/p//Games/./Gravewind/.", "/home/p/Games/Gravewind"},
      {"/home/p/Games/../Gravewind/", "/home/p/Games/../Gravewind"},  // ".." is the path rules' to refuse
      {"//server/share/", "//server/share"},                          // a network root stays one
      {"/", "/"},
      {"/./", "/"},
      {"Games/Gravewind/", "Games/Gravewind"},
      {"./", "."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normal_folder_path(c.in).native(), c.out) << c.in;
}

}  // namespace
}  // namespace qlm::platform
