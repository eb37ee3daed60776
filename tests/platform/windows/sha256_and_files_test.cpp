// BCrypt's SHA-256 behind the stream, and the atomic file writer on Windows files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/sha256_stream.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : digest) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WindowsSha256, KnownDigestsInPiecesAndAfterARestart) {
  Sha256Stream stream;
  EXPECT_EQ(hex(stream.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  stream.update(bytes("a"));
  stream.update(bytes(""));
  stream.update(bytes("bc"));
  EXPECT_EQ(hex(stream.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The stream starts over after each digest.
  const std::string million(1'000'000, 'a');
  for (std::size_t at = 0; at < million.size(); at += 4093) {
    stream.update(bytes(std::string_view(million).substr(at, 4093)));
  }
  EXPECT_EQ(hex(stream.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  Sha256Stream moved = std::move(stream);
  moved.update(bytes("abc"));
  EXPECT_EQ(hex(moved.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Whatever an earlier write left at NAME.tmp, the next writes of the record succeed.
TEST(WindowsAtomicFile, StaleTemporariesNeverBlockTheRecord) {
  test::TempFolder dir;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> leave;
  } cases[] = {
      {"a file",
       [](const fs::path& tmp) { test::write_file(tmp, "half a record from a crash, longer than the new"); }},
      {"a folder", [](const fs::path& tmp) { fs::create_directories(tmp / "inside"); }},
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
      EXPECT_EQ(test::read_file(target), content) << c.name;
    }
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "record-1.json.tmp" / "inside"));  // a folder is left alone
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++entries;
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.ends_with(".json") || name == "record-1.json.tmp") << name;
  }
  EXPECT_EQ(entries, 3u);
}

TEST(WindowsAtomicFile, AFolderItCannotWriteInIsAWriteFailure) {
  test::TempFolder dir;
  auto written = write_file_atomically_staged(dir.path() / "missing" / "record.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().stage, AtomicWriteStage::write);
  // A target that is a folder cannot be replaced: the rename fails and nothing is left behind.
  fs::create_directories(dir.path() / "taken.json");
  written = write_file_atomically_staged(dir.path() / "taken.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().stage, AtomicWriteStage::commit);
  EXPECT_FALSE(fs::exists(dir.path() / "taken.json.tmp"));
}

// A reader that holds the record open a moment (another program, a scanner, a test reading it)
// keeps Windows from replacing it; the writer waits that moment out instead of losing the record.
TEST(WindowsAtomicFile, AReaderHoldingTheRecordAMomentDoesNotLoseTheWrite) {
  test::TempFolder dir;
  const fs::path record = dir.path() / "metadata.json";
  test::write_file(record, "old");
  auto reader = std::make_unique<std::ifstream>(record, std::ios::binary);
  ASSERT_TRUE(*reader);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reader.reset();
  });
  auto written = write_file_atomically_staged(record, "new");
  release.join();
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(test::read_file(record), "new");
}

}  // namespace
}  // namespace qlm::platform
