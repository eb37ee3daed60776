/*
 * Takes the update notice through a real window with the unmodified command table, against a fake
 * update host that offers version 9.0.0. The environment and the settings naming that host are
 * filled in before the app starts, since the page asks for the update without a click. The
 * callback polls the page by script until the refusal shows, checks its text and the number of
 * requests, then stores another language and reloads, so the same path runs a second time.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "fakes/test_certificates.hpp"
#include "fakes/update_host.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "platform/settings/launcher_settings.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// The launcher update notice in the real window over the sign-in screen: the real updater asks
// the update host, the notice installs by itself, and the core refuses a launcher its installer
// did not install (the test program's folder has no uninstall.exe); then the same notice in
// Russian. Each screen is saved as a picture.
QLM_OWN_PROCESS_TEST(GtkUpdateNoticeWindow, TheNoticeAndTheCoresRefusalInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  fakes::UpdateHost host_fake;
  // The offer is filed under system, architecture and the running version, the same three values
  // the request count below uses. In the raw string, \n stays two characters, which the JSON
  // parser turns into a line break.
  host_fake.offer_launcher_update(
      "linux", "x86_64", "0.0.68",
      R"({"version":"9.0.0","url":"https://127.0.0.1:9/p","signature":"s","notes":"Faster start.\nMore"})");
  auto settings = test::gtk_test_context_settings();
  settings.update_host = host_fake.base_url().substr(std::string("https://").size());
  // Taken from the launcher's own settings, so the updater gets the same key here as there.
  settings.updater_pubkey = platform::launcher_settings().updater_pubkey;
  // Nothing may leave this machine: the account service is a closed loopback port.
  env.set("QLM_ACCOUNT_URL", "https://127.0.0.1:9");
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  GtkHostedApp::run(
      [](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        // The double negation turns an element or null into a boolean. A failed evaluation, such
        // as one during a reload, counts as not yet and is tried again.
        const auto until = [&](const std::string& condition) {
          return GtkHostedApp::eventually(
              [&] {
                auto r = host.eval("return !!(" + condition + ");");
                return r && *r == true;
              },
              30);
        };
        const auto shot = [&](const std::string& name) {
          std::this_thread::sleep_for(std::chrono::milliseconds(900));
          const auto file = std::filesystem::path(QLM_ARTEFACTS) / ("gtk-" + name + ".png");
          EXPECT_TRUE(host.save_page_picture(file)) << name;
        };
        // A pattern for has_button: %s is replaced by the label, and the button's text is trimmed
        // before the comparison.
        const std::string retry =
            "[...document.querySelectorAll('.launcher-update-notice button')].some(b => b.textContent.trim() "
            "=== '%s')";
        const auto has_button = [&](const std::string& label) {
          // Works on a copy so the pattern can be used again; the 2 is the length of "%s".
          std::string c = retry;
          c.replace(c.find("%s"), 2, label);
          return c;
        };

        ASSERT_TRUE(until("document.querySelector('.launcher-update-notice')"));
        // Nothing is clicked here: Retry appears once the notice's own attempt has been refused,
        // so the body read next is the refusal.
        ASSERT_TRUE(until(has_button("Retry")));
        auto look = host.eval(
            "const n = document.querySelector('.launcher-update-notice');"
            "return {title: n.querySelector('.toast-title').textContent, body: "
            "n.querySelector('.toast-body').textContent,"
            " position: getComputedStyle(n).position};");
        ASSERT_TRUE(look) << look.error();
        EXPECT_EQ((*look)["title"], "Launcher 9.0.0 is ready");
        EXPECT_TRUE((*look)["body"].get<std::string>().starts_with(
            "This copy of the launcher was not installed by its installer, so it cannot update itself."));
        // An unstyled element would be static, so this also shows that the stylesheet applies.
        EXPECT_EQ((*look)["position"], "fixed");
        EXPECT_EQ(
            host_fake.count("GET", fakes::UpdateHost::launcher_update_path("linux", "x86_64", "0.0.68")), 1u)
            << "the refusal comes before any download";
        shot("update-notice-en");

        // The reload is put off by 50 ms so that the script can return its answer before its page
        // goes away.
        auto reload = host.eval(
            "localStorage.setItem('quillmor.language.v2', 'ru'); setTimeout(() => location.reload(), 50); "
            "return true;");
        ASSERT_TRUE(reload) << reload.error();
        // Without this pause, wait_for_page() could be satisfied by the old page, still standing
        // before the reload.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(host.wait_for_page());
        // The Russian label shows that the stored language was read and that the notice was
        // refused again after the reload.
        ASSERT_TRUE(until(has_button("Повторить")));
        shot("update-notice-ru");
      },
      settings);
}

}  // namespace
}  // namespace qlm
