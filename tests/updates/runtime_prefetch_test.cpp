/*
 * Runs prefetch_runtime against a fixture's fake host and game folder, and judges it by the lines
 * logged, the requests made and the library left on disk. The fixture's fields steer the server
 * and game state that the next run sees.
 */
#include <gtest/gtest.h>

#include "updates/runtime_lock.hpp"
#include "updates/runtime_prefetch.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::updates {
namespace {

class RuntimePrefetchTest : public ::testing::Test {
 protected:
  test::RuntimeFixture fx;
  servers::ServerKind kind = servers::ServerKind::official;
  bool exe_known = true;
  PrefetchParts parts() {
    PrefetchParts p;
    p.runtime = fx.parts();
    // Captures this and reads kind and exe_known when called, so the server reflects the flags at
    // that moment, not when parts() ran.
    p.active_server = [this] {
      auto s = fx.server(kind);
      if (!exe_known) s.game_exe.reset();
      return s;
    };
    p.channel_step = []() -> std::expected<std::string, app::CodedError> { return std::string("stable"); };
    return p;
  }
};

TEST_F(RuntimePrefetchTest, EndsSilentlyWithoutAServerRuntimeOrAChannel) {
  kind = servers::ServerKind::local;
  prefetch_runtime(parts());
  kind = servers::ServerKind::official;
  exe_known = false;
  prefetch_runtime(parts());
  exe_known = true;
  auto own = parts();
  own.channel_step = prefetch_channel_step;
  prefetch_runtime(own);
  // Checked once after all three runs, so a line or request from any of them fails the test; each
  // must stop before reaching the host.
  EXPECT_TRUE(fx.lines().empty());
  EXPECT_TRUE(fx.host().requests().empty());
}

TEST_F(RuntimePrefetchTest, DefersToPlayWhenTheGameRunsAndInstallsOtherwise) {
  test::SignedRuntime(fx.host(), "library").publish();
  fx.game_running = true;
  prefetch_runtime(parts());
  EXPECT_EQ(fx.lines(), std::vector<std::string>{
                            "[runtime prefetch] deferred until Play: CORE_UPDATES_CLOSE_BEFORE_UPDATE"});
  EXPECT_FALSE(std::filesystem::exists(fx.binaries() / "Ashveil.dll"));

  // The manifest published above is still on the host, so the closed game is the one change that
  // lets this run install.
  fx.game_running = false;
  prefetch_runtime(parts());
  EXPECT_EQ(fx.library(), "library");
  EXPECT_EQ(fx.lines().size(), 1u) << "a successful prefetch says nothing";
  EXPECT_FALSE(runtime_update_lock().held());
}

}  // namespace
}  // namespace qlm::updates
