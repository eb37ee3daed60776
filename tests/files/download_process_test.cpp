// The download engine in a process of its own: killed with SIGKILL in the middle of a transfer
// and started again, and writing under a file-size limit (a full disk).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <thread>

#include "files/download_fixture.hpp"

// POSIX leaves this declaration to the program; it is passed on so that the child gets the test's
// own environment.
extern char** environ;

namespace qlm::files {
namespace {

namespace fs = std::filesystem;
using Range = fakes::ContentHost::Range;

class DownloadProcess : public ::testing::Test, protected test::DownloadBench {
 protected:
  struct Child {
    pid_t pid = -1;
    fs::path output;
  };

  // Starts the fetch tool without waiting for it; each Child must go through finish, which reaps
  // it. A file_size_limit of 0 sets no limit in the tool.
  Child start(const WantedFile& file, std::uint64_t speed_limit, std::uint64_t file_size_limit) {
    const fs::path blocks = temp.path() / "blocks.txt";
    if (file.blocks) {
      std::ofstream out(blocks);
      for (const auto& b : *file.blocks) out << b << "\n";
    }
    // Each run writes to its own file, out-1.txt, then out-2.txt, so a second run does not
    // overwrite the first one's message.
    Child child{-1, temp.path() / ("out-" + std::to_string(++runs_) + ".txt")};
    // The order is the tool's positional order, and it insists on exactly ten entries, the program
    // name included.
    std::vector<std::string> args{QLM_FETCH_TOOL,
                                  fakes::test_certificates().ca_bundle.string(),
                                  host.url_prefix(),
                                  game.string(),
                                  file.path,
                                  file.sha256,
                                  std::to_string(file.size),
                                  file.blocks ? blocks.string() : "-",
                                  std::to_string(speed_limit),
                                  std::to_string(file_size_limit)};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // list ends with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, child.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  // The child's exit code and its output line.
  std::pair<int, std::string> finish(const Child& child) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    std::string line = test::read_file(child.output);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    // A child ended by a signal has no exit code and is reported as -1, which is how the kill test
    // tells it from a finished one.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, line};
  }

  // Which whole blocks of the part match their digests.
  std::set<std::size_t> verified_blocks(const WantedFile& file, const std::string& bytes) {
    const std::string partial = test::read_file(part(file));
    std::set<std::size_t> out;
    for (std::size_t i = 0; i * kBlockBytes < bytes.size(); ++i) {
      const auto start = i * kBlockBytes;
      const auto length = std::min<std::size_t>(kBlockBytes, bytes.size() - start);
      // The size is checked first so that substr stays within the partial file. The last block may
      // be short: with 8 blocks and 4321 bytes, block 8 is compared over 4321 bytes.
      if (partial.size() >= start + length &&
          test::sha_hex(partial.substr(start, length)) == (*file.blocks)[i]) {
        out.insert(i);
      }
    }
    return out;
  }

  int runs_ = 0;
};

// Blocks touched by the requests from index `from` on. The end of a range counts as included, so
// bytes 0 to kBlockBytes - 1 give block 0 alone. Requests without a range are skipped.
std::set<std::size_t> blocks_in(const std::vector<std::optional<Range>>& ranges, std::size_t from) {
  std::set<std::size_t> out;
  for (std::size_t r = from; r < ranges.size(); ++r) {
    if (!ranges[r]) continue;
    for (auto b = ranges[r]->first / kBlockBytes; b <= ranges[r]->second / kBlockBytes; ++b) out.insert(b);
  }
  return out;
}

TEST_F(DownloadProcess, KilledMidDownloadItResumesFromWhatWasVerified) {
  // Eight whole blocks and a short tail make nine blocks, the total checked at the end.
  const std::string bytes = test::pattern(8 * kBlockBytes + 4321, 21);
  const auto file = plan("Morrow/Content/Paks/Morrow_0-WindowsClient.pak", bytes, true);
  auto child = start(file, 2'000'000, 0);
  // Until some blocks are written, then no chance to finish anything.
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    // The part file may not exist yet, so the error code keeps an early look from throwing. The
    // loop sleeps 400 times 10 ms, about four seconds, before it gives up.
    if (const auto n = fs::file_size(part(file), ec); !ec && n >= 3 * kBlockBytes) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
  // Waiting here also makes sure the killed process is gone before its part file is read.
  const auto [killed, said] = finish(child);
  ASSERT_EQ(killed, -1) << "the download ended before it was killed: " << said;
  const auto verified = verified_blocks(file, bytes);
  ASSERT_GE(verified.size(), 2u);
  // The host keeps counting across both runs; this is the index of the second run's first request.
  const auto first_run = host.ranges_asked(file.sha256).size();
  EXPECT_FALSE(fs::exists(fresh(file)));
  EXPECT_FALSE(fs::exists(target(file)));

  auto again = start(file, 0, 0);
  auto [code, line] = finish(again);
  ASSERT_EQ(code, 0) << line;
  EXPECT_EQ(test::read_file(fresh(file)), bytes);
  EXPECT_FALSE(fs::exists(part(file)));
  const auto fetched_again = blocks_in(host.ranges_asked(file.sha256), first_run);
  for (auto b : verified) EXPECT_FALSE(fetched_again.contains(b)) << "block " << b << " was fetched twice";
  // With three blocks verified, for instance, the second run must have asked for the other six.
  EXPECT_EQ(fetched_again.size() + verified.size(), 9u);  // and everything else exactly once
}

TEST_F(DownloadProcess, AFullDiskEndsItAsALocalFailureAndKeepsTheVerifiedBlocks) {
  const std::string bytes = test::pattern(4 * kBlockBytes, 22);
  const auto file = plan("Morrow/Content/Paks/full.pak", bytes, true);
  // Room for blocks 0 and 1 and 1000 bytes of block 2, so the write of the third block fails.
  auto child = start(file, 0, 2 * kBlockBytes + 1000);
  auto [code, line] = finish(child);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(line.starts_with("io:")) << line;
  EXPECT_FALSE(fs::exists(fresh(file)));
  EXPECT_FALSE(fs::exists(target(file)));
  const auto verified = verified_blocks(file, bytes);
  EXPECT_EQ(verified, (std::set<std::size_t>{0, 1}));
  const auto first_run = host.ranges_asked(file.sha256).size();

  auto again = start(file, 0, 0);
  auto [code2, line2] = finish(again);
  ASSERT_EQ(code2, 0) << line2;
  EXPECT_EQ(blocks_in(host.ranges_asked(file.sha256), first_run), (std::set<std::size_t>{2, 3}));
  EXPECT_EQ(test::read_file(fresh(file)), bytes);

  // Whole-file mode under the same limit: a local failure, nothing under the final names.
  const auto whole = plan("Morrow/Content/Paks/whole.pak", test::pattern(3 * kBlockBytes, 23));
  // No block digests were planned here, so the tool gets "-" and the limit stops it after one of
  // three blocks.
  auto [code3, line3] = finish(start(whole, 0, kBlockBytes));
  EXPECT_EQ(code3, 1);
  EXPECT_TRUE(line3.starts_with("io:")) << line3;
  EXPECT_FALSE(fs::exists(fresh(whole)));
  EXPECT_FALSE(fs::exists(target(whole)));
}

}  // namespace
}  // namespace qlm::files
