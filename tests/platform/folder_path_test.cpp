// The one form of a folder path: spellings of one folder meet, and nothing changes what a path
// names (".." and a "//" root stay, links are never looked up).
#include "platform/folder_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qlm::platform {
namespace {

// The path's own characters with the other platform's separator shown as "/" (it joins with its
// own; its generic form would also fold the "//" of a share).
std::string slashed(const std::filesystem::path& path) {
  std::string out;
  for (const auto c : path.native()) out.push_back(c == '\\' ? '/' : static_cast<char>(c));
  return out;
}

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
  for (const auto& c : cases) EXPECT_EQ(slashed(normal_folder_path(c.in)), c.out) << c.in;
}

}  // namespace
}  // namespace qlm::platform
