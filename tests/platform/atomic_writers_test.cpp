// Writers of one file at once, in one process: each write lands whole, none fails, a reader never
// sees a part, and no temporary stays behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

// A record that says by itself whether it is whole: one letter repeated, then its length.
std::string record_of(char letter, int round) {
  std::string text(512 + round % 512, letter);
  return text + "|" + std::to_string(text.size());
}

bool whole(const std::string& text) {
  const auto bar = text.rfind('|');
  if (bar == std::string::npos || bar == 0) return false;
  if (text.substr(bar + 1) != std::to_string(bar)) return false;
  return text.find_first_not_of(text[0]) == bar;
}

TEST(AtomicWriters, TwoThreadsWritingOneTargetWhileAThirdReadsNeverTearIt) {
  test::TempFolder dir;
  const fs::path target = dir.path() / "ready.json";
  ASSERT_TRUE(write_file_atomically(target, record_of('a', 0)));
  // Under Wine each replace that meets the reader waits its moment out, and each flush is slow.
  const int kWrites = test::under_wine() ? 300 : 2000;
  std::atomic<int> failed{0}, torn{0}, reads{0};
  std::atomic<bool> writing{true};
  std::vector<std::string> failures;
  std::mutex failures_mutex;
  const auto writer = [&](char letter) {
    for (int round = 0; round < kWrites; ++round) {
      if (auto written = write_file_atomically(target, record_of(letter, round)); !written) {
        ++failed;
        std::lock_guard lock(failures_mutex);
        if (failures.size() < 5) failures.push_back(written.error());
      }
    }
  };
  std::thread reader([&] {
    while (writing) {
      std::ifstream in(target, std::ios::binary);
      if (!in) continue;  // between two renames on Windows, or held a moment
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      ++reads;
      if (!whole(text)) ++torn;
    }
  });
  std::thread first(writer, 'b'), second(writer, 'c');
  first.join();
  second.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failed.load(), 0) << (failures.empty() ? "" : failures.front());
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_GT(reads.load(), 0);
  std::ifstream in(target, std::ios::binary);
  EXPECT_TRUE(whole({std::istreambuf_iterator<char>(in), {}}));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "ready.json") << "left behind: " << entry.path().filename();
}

}  // namespace
}  // namespace qlm::platform
