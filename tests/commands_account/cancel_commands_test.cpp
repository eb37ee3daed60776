/*
 * Checks the two cancel commands, which end a wait that another part of the app is in. The captcha
 * case runs a real browser solver on a second thread and cancels it once the widget has been
 * handed to the opener. The sign-in case puts a loopback listener's wait state into the account
 * state's slot by hand and cancels that. With nothing waiting, both commands must answer null and
 * do nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "commands/account_commands.hpp"
#include "commands/app_captcha_host.hpp"
#include "framework/hosted_app.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::commands {
namespace {

using namespace std::chrono_literals;

// The process id and a clock reading in the name keep runs side by side out of each other's
// folders. The folder exists as long as the object does.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("qlm-acctcmd-" + std::to_string(::getpid()) + "-" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that does not exist reads as empty text. The captcha case relies on this while it polls
// for opened.txt.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A hosted app whose account state has a browser captcha solver (or none).
struct AccountApp {
  // Declared first so that it is destroyed last: the hosted app, which writes opened.txt in this
  // folder, is gone before the folder is removed.
  TempDir dir;
  std::shared_ptr<qlmid::QlmId> state;
  std::unique_ptr<test::HostedApp> hosted;

  // The solver's host needs the fw::App, which is only at hand inside the setup callback, so the
  // state is built there. The account client is null, as cancelling needs none; without a captcha
  // the solver is null too.
  explicit AccountApp(bool with_captcha) {
    fw::headless::HeadlessOptions options;
    options.opened = dir.path / "opened.txt";
    hosted =
        std::make_unique<test::HostedApp>(account_commands(), options, [this, with_captcha](fw::App& app) {
          std::shared_ptr<qlmid::BrowserCaptchaSolver> solver;
          if (with_captcha) {
            solver = std::make_shared<qlmid::BrowserCaptchaSolver>(
                *qlmid::captcha_widget_address("https://127.0.0.1:9/"),
                std::make_shared<AppCaptchaHost>(app));
          }
          state = std::make_shared<qlmid::QlmId>(nullptr, solver);
          app.states().manage(state);
          return std::expected<void, std::string>{};
        });
  }
  std::string opened() { return read_file(dir.path / "opened.txt"); }
};

TEST(AccountCancelCommands, CancelCaptchaEndsTheWaitingCaptcha) {
  AccountApp app(true);
  // solve() blocks until the captcha ends, so it runs on its own thread while this one sends the
  // cancel.
  auto solved = std::async(std::launch::async,
                           [&] { return app.state->captcha_solver()->solve(qlmid::CaptchaAction::Login); });
  // Waits up to 500 times 10 ms, five seconds, for the widget to open. A cancel sent earlier could
  // find nothing waiting.
  for (int i = 0; i < 500 && app.opened().empty(); ++i) std::this_thread::sleep_for(10ms);
  // The widget went to the browser with its action and the loopback port.
  auto opened = app.opened();
  EXPECT_NE(opened.find("https://127.0.0.1:9/v1/captcha/widget?action=login&port="), std::string::npos)
      << opened;
  auto [status, body] = app.hosted->call("qlmid_cancel_captcha");
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(body.is_null());
  auto result = solved.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "CLIENT_CAPTCHA_ABORTED");
}

TEST(AccountCancelCommands, CancelsDoNothingWhenNothingWaits) {
  AccountApp app(false);
  for (auto command : {"qlmid_cancel_captcha", "qlmid_cancel_oauth"}) {
    auto [status, body] = app.hosted->call(command);
    EXPECT_EQ(status, 200) << command;
    EXPECT_TRUE(body.is_null()) << command;
  }
}

TEST(AccountCancelCommands, CancelOauthEndsTheWaitingSignIn) {
  AccountApp app(false);
  auto listener = qlmid::bind_loopback_listener();
  ASSERT_TRUE(listener);
  // No sign-in runs here; the slot shares the listener's wait state. The cancel is thus seen
  // through the listener as Cancelled, and the emptied slot no longer gives a port.
  app.state->oauth_slot().install(listener->wait_state(), listener->port());
  auto [status, body] = app.hosted->call("qlmid_cancel_oauth");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(listener->wait_state()->load(), qlmid::WaitOutcome::Cancelled);
  EXPECT_FALSE(app.state->oauth_slot().current_port());
}

}  // namespace
}  // namespace qlm::commands
