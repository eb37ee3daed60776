#pragma once
// The app commands' test launcher: the headless host with the app commands, over the data
// folders of a temporary folder.
#include <gtest/gtest.h>

#include "app/prompt_slot.hpp"
#include "commands/app_commands.hpp"
#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm::testing {

using fw::Json;

class AppCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    // The process-wide states these commands use start afresh whatever ran before.
    commands::reset_ui_reports_for_tests();
    app::native_prompt_slot().reset_for_tests();
  }
  std::unique_ptr<test::HostedApp> host(fw::headless::HeadlessOptions options = {}) {
    return std::make_unique<test::HostedApp>(commands::app_commands(), std::move(options));
  }
  Json window_model(test::HostedApp& h) {
    auto c = h.client();
    auto res = c.Get("/__qlm/window", {{"X-QLM-Token", h.token()}});
    return res ? Json::parse(res->body, nullptr, false) : Json();
  }
  std::filesystem::path sessions() { return dir_.path() / "local" / "QUILLMOR" / "Logs" / "Sessions"; }
  std::string launcher_log() {
    return test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  }
  void session(const std::string& folder, const std::string& metadata) {
    std::filesystem::create_directories(sessions() / folder);
    test::write_file(sessions() / folder / "metadata.json", metadata);
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

}  // namespace qlm::testing
