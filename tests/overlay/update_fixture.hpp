#pragma once
// The update controller over a fake host, a game folder and a state folder in a temp folder, and
// a TLS content host laid out as the overlay feed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <thread>

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "fakes/test_certificates.hpp"
#include "fake_update_host.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/release_records.hpp"
#include "overlay/state_folder.hpp"
#include "overlay/update_state.hpp"
#include "signed_feed.hpp"
#include "support/temp_folder.hpp"

namespace qlm::test {

class UpdateFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The shared module client is built once per process, trusting the test authority.
    ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
  }

  void SetUp() override {
    env.set("LOCALAPPDATA", (temp.path() / "local").string());
    env.set("APPDATA", (temp.path() / "roaming").string());
    game = temp.path() / "game";
    state_folder = temp.path() / "state";
    std::filesystem::create_directories(game / "Morrow/Binaries/Win64");
    std::filesystem::create_directories(game / "Morrow/Content/Paks");
    std::filesystem::create_directories(state_folder);
    feed = make_feed_host();
    host = std::make_shared<FakeUpdateHost>();
    host->folder = game;
    host->feed_base = feed->base_url();
    state =
        overlay::new_update_state(state_folder, host, std::make_shared<overlay::UpdateSettings>(), nullptr);
    controller = state->controller;
  }

  void TearDown() override {
    // A job still running (a test that failed early) ends before the folders go.
    controller->control.stop.store(true);
    wait_idle();
  }

  app::JsonFileStore store() const { return app::JsonFileStore(state_folder); }

  std::optional<overlay::Applied> applied() {
    auto read = app::read_json_file<overlay::Applied>(store(), overlay::kAppliedFile);
    return read ? *read : std::nullopt;
  }
  std::optional<overlay::Release> latest(const std::string& channel = "stable") {
    auto read = app::read_json_file<overlay::Release>(store(), "latest-" + channel + ".json");
    return read ? *read : std::nullopt;
  }

  std::uint64_t jobs_finished() { return controller->view_copy().jobs_finished; }
  bool idle() { return controller->view_copy().state == overlay::JobState::idle; }
  bool wait_jobs(std::uint64_t n) {
    return host->wait_for([&] { return jobs_finished() >= n && idle(); });
  }
  void wait_idle() {
    host->wait_for([&] { return idle(); }, std::chrono::seconds(20));
  }

  std::string game_file(const std::string& rel) { return read_file(game / rel); }
  void write_game_file(const std::string& rel, const std::string& content) {
    std::ofstream(game / rel, std::ios::binary | std::ios::trunc) << content;
  }

  std::string log_text() {
    auto folder = app::log_folder();
    return folder ? read_file(*folder / "launcher.log") : "";
  }

  // Publishes the release and applies it through the scheduler's decision.
  void apply_release(const SignedRelease& release) {
    publish_release(*feed, release);
    const auto before = jobs_finished();
    overlay::schedule_update(controller);
    ASSERT_TRUE(wait_jobs(before + 2)) << log_text();
    ASSERT_TRUE(applied()) << log_text();
    ASSERT_EQ(applied()->sequence, release.sequence) << log_text();
  }

  TempFolder temp;
  EnvGuard env;
  std::filesystem::path game;
  std::filesystem::path state_folder;
  std::unique_ptr<fakes::ContentHost> feed;
  std::shared_ptr<FakeUpdateHost> host;
  std::shared_ptr<overlay::UpdateState> state;
  overlay::ControllerHandle controller;
};

}  // namespace qlm::test
