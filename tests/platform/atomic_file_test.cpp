#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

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

// What writes cut short left beside the record goes at its next write; what a live writer (of
// this process or another) holds stays, as does a temporary so new that its writer may not have
// locked it yet.
TEST(AtomicFile, LeftoversOfDeadWritersGoAndLiveWritersKeepTheirs) {
  test::TempFolder dir;
  const fs::path target = dir.path() / "record.json";
  const auto at = [&](const char* name) { return dir.path() / name; };
  { std::ofstream(at("outside.txt")) << "keep me"; }
  int live = -1;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> leave;
    bool stays;
  } cases[] = {
      {"record.json.tmp", [](const fs::path& p) { std::ofstream(p) << "an earlier version's"; }, false},
      {"record.json.tmp.Dead01", [](const fs::path& p) { std::ofstream(p) << "{\"cut"; }, false},
      {"record.json.tmp.Live01",
       [&](const fs::path& p) {
         std::ofstream(p) << "{\"being written";
         live = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(::flock(live, LOCK_EX), 0);
       },
       true},
      {"record.json.tmp.Fresh1", [](const fs::path& p) { std::ofstream{p}; }, true},
      {"record.json.tmp.Empty1",
       [](const fs::path& p) {
         std::ofstream{p};
         fs::last_write_time(p, fs::last_write_time(p) - std::chrono::minutes(5));
       },
       false},
      {"record.json.tmp.Link01", [&](const fs::path& p) { fs::create_symlink(at("outside.txt"), p); }, false},
      {"record.json.tmp.Dir001", [](const fs::path& p) { fs::create_directories(p / "inside"); }, true},
      {"record.json.other", [](const fs::path& p) { std::ofstream(p) << "not a temporary"; }, true},
  };
  for (const auto& c : cases) c.leave(at(c.name));
  ASSERT_TRUE(write_file_atomically(target, "{}"));
  EXPECT_EQ(read(target), "{}");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(at(c.name))), c.stays) << c.name;
  EXPECT_EQ(read(at("outside.txt")), "keep me");
  // Once its writer is gone, the live one is a leftover too.
  ::close(live);
  ASSERT_TRUE(write_file_atomically(target, "{}"));
  EXPECT_FALSE(fs::exists(at("record.json.tmp.Live01")));
  EXPECT_TRUE(fs::exists(at("record.json.tmp.Fresh1")));
}

}  // namespace
}  // namespace qlm::platform
