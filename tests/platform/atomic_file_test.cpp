#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whatever an earlier write left at NAME.tmp, the next writes of the record succeed, and a link
// there is removed without touching what it points to.
TEST(AtomicFile, StaleTemporariesNeverBlockTheRecord) {
  test::TempFolder dir;
  const fs::path outside = dir.path() / "outside.txt";
  { std::ofstream(outside) << "keep me"; }
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> leave;
  } cases[] = {
      {"a file",
       [](const fs::path& tmp) { std::ofstream(tmp) << "half a record from a crash, longer than the new"; }},
      {"a link to a file", [&](const fs::path& tmp) { fs::create_symlink(outside, tmp); }},
      {"a dangling link", [&](const fs::path& tmp) { fs::create_symlink(dir.path() / "missing", tmp); }},
      {"a link to a folder", [&](const fs::path& tmp) { fs::create_directory_symlink(dir.path(), tmp); }},
      {"a folder", [](const fs::path& tmp) { fs::create_directories(tmp / "inside"); }},
      {"a named pipe", [](const fs::path& tmp) { ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path target = dir.path() / ("record-" + std::to_string(n++) + ".json");
    fs::path tmp = target;
    tmp += ".tmp";
    c.leave(tmp);
    for (const char* content : {R"({"v":1})", R"({"v":2})"}) {
      auto written = write_file_atomically(target, content);
      ASSERT_TRUE(written) << c.name << ": " << written.error();
      EXPECT_EQ(read(target), content) << c.name;
      EXPECT_FALSE(fs::is_symlink(target)) << c.name;
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << c.name;
    }
    EXPECT_EQ(read(outside), "keep me") << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "record-4.json.tmp" / "inside"));  // a folder is left alone
  // Nothing but the records, the outside file and the folder left there remains.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++entries;
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "outside.txt" || name.ends_with(".json") || name == "record-4.json.tmp") << name;
  }
  EXPECT_EQ(entries, 1u + std::size(cases) + 1u);
}

}  // namespace
}  // namespace qlm::platform
