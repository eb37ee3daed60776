#include "app/setup_app.hpp"

#include <gtest/gtest.h>

#include "app/first_run_state.hpp"
#include "app/ui_locale.hpp"
#include "app_frame/frame_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

struct FakeState {
  int id;
};
template <int N>
struct Tagged : FakeState {};

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("LOCALAPPDATA", dir_.path().string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    env_.unset("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

TEST_F(SetupTest, RegistersTheFilledStatesInTheFixedOrderWhateverTheFillingOrder) {
  auto plan = app::default_setup_plan({});
  plan.take_install_lock = false;
  std::vector<std::string> log;
  plan.states.before([&](fw::App&) { log.push_back("build account"); });
  auto reg = [&log]<int N>(const char* name) {
    return [&log, name](fw::App& a) {
      log.push_back(name);
      a.states().manage<Tagged<N>>(std::make_shared<Tagged<N>>(), name);
    };
  };
  EXPECT_TRUE(plan.states.fill("ModulesState", reg.operator()<12>("ModulesState")));
  EXPECT_TRUE(plan.states.fill("QlmId", reg.operator()<7>("QlmId")));
  EXPECT_TRUE(plan.states.fill("SocialState", reg.operator()<1>("SocialState")));
  EXPECT_FALSE(plan.states.fill("SocialState", reg.operator()<1>("SocialState")));
  EXPECT_FALSE(plan.states.fill("NoSuchState", reg.operator()<2>("NoSuchState")));
  plan.start_guard_loop = [&](fw::App& a) {
    log.push_back(a.window("main") ? "guard after window" : "guard before window");
  };
  plan.base_install_items = [&](fw::App& a) {
    log.push_back(a.window("main") ? "install items after window" : "install items before window");
  };
  plan.start_update_scheduler = [&](fw::App& a) {
    log.push_back(a.window("main") ? "scheduler after window" : "scheduler before window");
  };

  app::ExitSequence seq;
  test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, plan); });
  ASSERT_EQ(host.setup_error(), "");
  EXPECT_EQ(host.app().states().order(),
            (std::vector<std::string>{"SocialState", "QlmId", "FirstRunState", "ModulesState"}));
  EXPECT_EQ(log, (std::vector<std::string>{"build account", "SocialState", "QlmId", "ModulesState",
                                           "install items before window", "scheduler before window",
                                           "guard after window"}));
  EXPECT_FALSE(host.app().states().get<app::FirstRunState>()->requested());
}

TEST_F(SetupTest, FirstRunStateHoldsTheArgumentOnlyWhenItIsTheOnlyOne) {
  struct Case {
    std::vector<std::string> args;
    bool expected;
  } cases[] = {{{"--first-run=gravewind"}, true},
               {{"--first-run=gravewind", "--x"}, false},
               {{"--first-run=Gravewind"}, false},
               {{}, false}};
  for (const auto& c : cases) {
    auto plan = app::default_setup_plan(c.args);
    plan.take_install_lock = false;
    app::ExitSequence seq;
    test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, plan); });
    EXPECT_EQ(host.app().states().get<app::FirstRunState>()->requested(), c.expected) << c.args.size();
  }
}

TEST_F(SetupTest, ARefusedMainWindowFailsSetupAfterTheStatesAndBeforeTheLongLivedWork) {
  env_.set("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--REMOTE-debugging-port=9222");
  auto plan = app::default_setup_plan({});
  plan.take_install_lock = false;
  bool late_step_ran = false;
  plan.runtime_prefetch_task = [&](fw::App&) { late_step_ran = true; };
  plan.start_guard_loop = [&](fw::App&) { late_step_ran = true; };
  app::ExitSequence seq;
  test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, plan); });
  EXPECT_EQ(host.setup_error(), "a DevTools port is open: this build does not start with one");
  EXPECT_EQ(host.wait_exit(10s), 101);
  EXPECT_FALSE(late_step_ran);
  EXPECT_NE(host.app().states().get<app::FirstRunState>(), nullptr);
}

TEST_F(SetupTest, WithoutAnApplicationDataFolderTheLocaleStaysAndSetupGoesOn) {
  env_.unset("APPDATA");
  env_.set("XDG_CONFIG_HOME", "relative/not/allowed");
  env_.set("HOME", "/nonexistent-home-for-test");
  auto plan = app::default_setup_plan({});
  plan.take_install_lock = false;
  bool guard_started = false;
  plan.start_guard_loop = [&](fw::App&) { guard_started = true; };
  app::ExitSequence seq;
  test::FrameApp host(seq, [&plan](fw::App& a) { return app::setup_app(a, plan); });
  EXPECT_EQ(host.setup_error(), "");
  EXPECT_TRUE(guard_started);
  EXPECT_EQ(app::current_ui_locale(), "en");
}

}  // namespace
}  // namespace qlm
