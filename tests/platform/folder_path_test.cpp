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

// A NormalFolder is the one form made once: what it is made from, one component down and one up
// stay in that form without a new pass, and a name that is not one plain component takes the pass.
TEST(FolderPath, ANormalFolderKeepsItsFormThroughChildAndParent) {
  const NormalFolder games(std::filesystem::path("/home/p//Games/./"));
  EXPECT_EQ(slashed(games.path()), "/home/p/Games");
  EXPECT_EQ(games, NormalFolder(std::filesystem::path("/home/p/Games")));
  const struct {
    const char* base;
    const char* name;
  } children[] = {
      {"/home/p/Games", "Gravewind"},
      {"/home/p/Games", "a/b"},
      {"/home/p/Games", "x/"},
      {"/home/p/Games", "."},
      {"/home/p/Games", ".."},
      {"/home/p/Games", ""},
      {"/", "Gravewind"},
      {".", "Gravewind"},
      {"", "Gravewind"},
  };
  for (const auto& c : children) {
    const auto child = NormalFolder(std::filesystem::path(c.base)).child(c.name);
    EXPECT_EQ(child.path(), normal_folder_path(std::filesystem::path(c.base) / c.name))
        << c.base << " + " << c.name;
  }
  for (const char* path : {"/home/p/Games/Gravewind", "/home", "/", "Games/Gravewind", "Games"}) {
    const auto parent = NormalFolder(std::filesystem::path(path)).parent();
    const std::filesystem::path p(path);
    EXPECT_EQ(parent.path(), p.has_relative_path() ? normal_folder_path(p.parent_path()) : p) << path;
  }
}

}  // namespace
}  // namespace qlm::platform
