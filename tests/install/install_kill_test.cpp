// The base install in a process of its own, killed (SIGKILL, TerminateProcess) at random moments
// of a run (while the fake holds one of its transfers, so the kill always lands inside it) and
// started again: it continues the pending install to the end, and base-install.json
// and install.json are always either absent or whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "files/game_paths.hpp"
#include "install/install_fixture.hpp"
#include "platform/utf8_path.hpp"
#include "support/killable_child.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

class InstallKill : public test::BaseInstallFixture {
 protected:
  std::unique_ptr<test::KillableChild> spawn_child(const fs::path& output, const std::string& speed = "0") {
    test::KillableChildOptions options;
    options.output_file = output;
    options.leak_check = true;
    auto child = std::make_unique<test::KillableChild>(
        QLM_INSTALL_CHILD,
        std::vector<std::string>{module.news_base(), module.social_base(), data.string(), game.string(),
                                 speed},
        options);
    EXPECT_TRUE(child->started()) << child->start_failure();
    return child;
  }
  // A file the next run has to fetch, and a byte of it the run reaches (the place to hold it):
  // not one in place, nor one staged whole (.qlmnew, or a full .qlmpart), which a run finishes
  // without asking for it.
  std::optional<std::pair<std::string, std::uint64_t>> hold_point(std::mt19937& rng) {
    std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> open;
    for (const auto& e : base_manifest()->entries) {
      const fs::path path = game / platform::utf8_path(e.path);
      std::error_code ec;
      if (fs::exists(path, ec) &&
          (e.preserve || test::read_file(path) == test::read_file(test::test_build_files() / e.path)))
        continue;
      if (fs::exists(files::path_with_suffix(path, files::kNewSuffix), ec)) continue;
      const auto part = files::path_with_suffix(path, files::kPartSuffix);
      const std::uint64_t present = fs::exists(part, ec) ? fs::file_size(part, ec) : 0;
      if (present < e.size) open.push_back({e.sha256, {present, e.size}});
    }
    if (open.empty()) return std::nullopt;
    const auto& [sha, span] = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(rng)];
    return std::pair{sha, std::uniform_int_distribution<std::uint64_t>(span.first, span.second - 1)(rng)};
  }
  // A child's start under Wine on a loaded machine can take many seconds.
  template <typename F>
  static bool wait_for(F condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The game's bytes on disk: the files in place whole, a staged or part file as far as it goes.
  std::uint64_t bytes_on_disk() {
    std::uint64_t sum = 0;
    for (const auto& e : base_manifest()->entries) {
      const fs::path path = game / platform::utf8_path(e.path);
      std::error_code ec;
      if (const auto size = fs::file_size(path, ec); !ec && (e.preserve || size == e.size)) {
        sum += e.size;
        continue;
      }
      if (fs::file_size(files::path_with_suffix(path, files::kNewSuffix), ec) == e.size && !ec) {
        sum += e.size;
        continue;
      }
      if (const auto part = fs::file_size(files::path_with_suffix(path, files::kPartSuffix), ec); !ec)
        sum += std::min<std::uint64_t>(part, e.size);
    }
    return sum;
  }
  // The state files are absent or whole, never torn.
  void expect_state_files_whole() {
    if (fs::exists(data / "base-install.json")) {
      EXPECT_TRUE(read_pending_install(data)) << test::read_file(data / "base-install.json");
    }
    if (fs::exists(data / "install.json")) {
      EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string())
          << test::read_file(data / "install.json");
    }
  }
};

TEST_F(InstallKill, KilledRunsLeaveWholeStateAndTheNextStartFinishes) {
  // Each killed run moves 40 KB a second; the fake holds one of the files it still has to fetch
  // at a random byte, so the run cannot end before its kill whatever the machine's load, and the
  // kill comes a random while after the run reached the hold, its other files going on meanwhile.
  std::random_device rd;
  const auto seed = rd();
  std::mt19937 rng(seed);
  auto& shelf = module.base_shelf();
  for (int trial = 0; trial < 8; ++trial) {
    const auto hold = hold_point(rng);
    ASSERT_TRUE(hold) << "seed " << seed << ", trial " << trial << ": no file is left to fetch";
    shelf.hold_at(hold->first, hold->second);
    const fs::path output = dir.path() / ("trial-" + std::to_string(trial) + ".out");
    const auto child = spawn_child(output, "40000");
    const bool reached = wait_for([&] { return shelf.held() > 0; });
    if (reached)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(rng)));
    child->kill();
    const auto end = child->wait();
    shelf.release_holds();
    ASSERT_TRUE(reached) << "seed " << seed << ", trial " << trial
                         << ": the run never reached its held transfer\n"
                         << test::read_file(output);
    // Killed while its run was under way: the pending record stands.
    EXPECT_TRUE(end.killed) << "exit " << end.exit_code << "\n" << test::read_file(output);
    EXPECT_TRUE(fs::exists(data / "base-install.json"));
    expect_state_files_whole();
    // The next start counts what the killed run left on disk, the file it was in included.
    const auto counted = make_job()->base_install_overview();
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->first, bytes_on_disk());
    if (HasFailure()) FAIL() << "seed " << seed << ", trial " << trial;
  }

  const fs::path output = dir.path() / "last.out";
  const auto last = spawn_child(output)->wait();
  ASSERT_TRUE(!last.killed && last.exit_code == 0) << test::read_file(output);
  EXPECT_NE(test::read_file(output).find("done"), std::string::npos) << test::read_file(output);
  EXPECT_FALSE(fs::exists(data / "base-install.json"));
  EXPECT_EQ(install_config::read_install_config(data), install_config::game_exe_in_root(game).string());
  for (const auto& e : base_manifest()->entries) {
    if (e.preserve) continue;
    EXPECT_EQ(test::read_file(game / e.path), test::read_file(test::test_build_files() / e.path)) << e.path;
  }
}

}  // namespace
}  // namespace qlm::install
