/*
 * Opens the spend confirmation window over the main one and checks how its outcome gets back to
 * the thread blocked in spend_confirm_broker. Both tests build the application with store_builder
 * and put the blocking call on a thread of its own, so that the driver can look at the window
 * meanwhile. One test accepts by pressing the page's button, the other lets the application exit
 * while the prompt is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/prompt_slot.hpp"
#include "app/ui_locale.hpp"
#include "commands/store_commands.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "pay/confirm_window.hpp"
#include "pay/pay_state.hpp"
#include "pay/spend_prompt.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// Takes the plug-ins and commands from with_table, then gives a setup that also prepares state.
// The pay state and the broker are registered before main is created, so they are in place when
// its page can first call a command.
void store_builder(fw::Builder& b) {
  GtkHostedApp::with_table(commands::store_commands())(b);
  b.setup([](fw::App& app) -> std::expected<void, std::string> {
    // Process-wide slots that a test before may have left: a prompt just shown, another locale.
    app::native_prompt_slot().reset_for_tests();
    if (!app::set_ui_locale("en")) return std::unexpected("the locale cannot be set");
    app.states().manage(std::make_shared<pay::PayState>(nullptr, nullptr, std::nullopt));
    auto broker = std::make_shared<pay::SpendConfirmBroker>();
    broker->answer_timeout = std::chrono::seconds(30);  // a failing test ends instead of waiting on
    app.states().manage(broker);
    auto w = app.create_window(*app.context().window_decl("main"));
    if (!w) return std::unexpected(w.error());
    return {};
  });
}

TEST(GtkConfirmWindow, TheSpendPromptStandsOverTheMainWindowAndAnswersOnce) {
  GtkHostedApp::run(store_builder, [](GtkHostedApp& host) {
    ASSERT_TRUE(host.wait_for_page());
    // The prompt is in German while the interface locale was set to English. That is why the page
    // below shows 1500 as "1.500" although its lang is "en".
    auto prompt = pay::convert_prompt_texts("de", "gravewind", "platinum", 1500, 12000);
    ASSERT_TRUE(prompt);
    // The future from std::async waits in its destructor, so an ASSERT that fails below still
    // waits for the broker's call to return; the answer timeout set in store_builder limits that.
    auto asked =
        std::async(std::launch::async, [&] { return pay::spend_confirm_broker(host.app(), *prompt); });
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window("confirm") != nullptr; }));
    ASSERT_TRUE(host.wait_for_page("confirm"));
    ASSERT_TRUE(host.wait_for_element(".confirm-value", "confirm"));

    auto page = host.eval(
        "const p = window.__QLM_SPEND_CONFIRM__;"
        "return {frozen: Object.isFrozen(p), nonce: p.nonce.length, label: window.__QLM_BRIDGE__.label,"
        " title: document.title, lang: document.documentElement.lang, href: location.href,"
        " value: document.querySelector('.confirm-value').textContent};",
        "confirm");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ((*page)["frozen"], true);
    EXPECT_EQ((*page)["nonce"], 64);
    EXPECT_EQ((*page)["label"], "confirm");
    EXPECT_EQ((*page)["title"], prompt->title);
    EXPECT_EQ((*page)["lang"], "en");
    EXPECT_EQ((*page)["href"], "qlm://localhost/confirm.html");
    EXPECT_EQ((*page)["value"], "1.500");
    // While the prompt stands, the main window is its transient parent and is insensitive, so it
    // takes no input. The end of the test checks that this is undone.
    host.on_main([&] {
      auto confirm = host.window("confirm");
      auto main = host.window("main");
      EXPECT_EQ(gtk_window_get_transient_for(confirm->gtk_window()), main->gtk_window());
      EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(main->gtk_window())));
      int width = 0, height = 0;
      gtk_window_get_size(confirm->gtk_window(), &width, &height);
      EXPECT_EQ(width, 460);
      EXPECT_EQ(height, 470);
    });

    // The main window's page may not answer for the prompt.
    auto refused = host.eval(
        "try { await window.__QLM_BRIDGE__.invoke('confirm_answer', {nonce: 'x', accept: true}); return "
        "'resolved'; }"
        " catch (e) { return e; }");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "Command confirm_answer not allowed by ACL");

    // The dwell restarts whenever the window gains or loses the focus: wait for the button itself.
    EXPECT_TRUE(GtkHostedApp::eventually(
        [&] {
          // Dataset values are strings, so the comparison is with "true" and not with a boolean.
          auto ready =
              host.eval("return document.querySelector('.confirm-accept').dataset.ready;", "confirm");
          return ready && *ready == "true";
        },
        20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-spend-confirm.png";
    EXPECT_TRUE(host.save_page_picture(shot, "confirm"));
    // Pressed after this answer returns: the answer ends the window.
    auto pressed = host.eval(
        "const b = document.querySelector('.confirm-accept');"
        "setTimeout(() => { b.focus(); b.click(); }, 50); return b.dataset.ready;",
        "confirm");
    ASSERT_TRUE(pressed) << pressed.error();
    // Reads the flag again at the moment the click is scheduled, because a change of focus since
    // the poll could have restarted the dwell.
    EXPECT_EQ(*pressed, "true");
    // Blocks until the broker's call returns. The outer value tells whether the prompt worked, the
    // inner one whether the spend was accepted.
    auto answer = asked.get();
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(GtkHostedApp::eventually([&] { return host.window("confirm") == nullptr; }));
    host.on_main(
        [&] { EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(host.window("main")->gtk_window()))); });
  });
}

// The player quits while the confirmation window stands: the windows go on the main thread
// before the backend, which declines the spend at once; its way out then touches no window or
// launcher that is gone.
TEST(GtkConfirmWindow, QuittingWithThePromptOpenDeclinesItBeforeTheWindowsGo) {
  const auto prompt = pay::convert_prompt_texts("en", "gravewind", "platinum", 10, 100);
  ASSERT_TRUE(prompt);
  // Declared outside run, like the promise and the prompt, because the spend thread is joined only
  // after run has returned.
  std::shared_ptr<pay::SpendConfirmBroker> broker;
  std::promise<std::expected<bool, app::CodedError>> asked;
  auto answer = asked.get_future();
  std::thread spend;
  GtkHostedApp::run(store_builder, [&](GtkHostedApp& host) {
    ASSERT_TRUE(host.wait_for_page());
    broker = host.app().states().get<pay::SpendConfirmBroker>();
    // Far longer than the 30 seconds waited after the exit, so an answer within that time cannot
    // come from the timeout.
    broker->answer_timeout = std::chrono::minutes(5);
    spend = std::thread(
        [&asked, &host, &prompt] { asked.set_value(pay::spend_confirm_broker(host.app(), *prompt)); });
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window("confirm") != nullptr; }));
    ASSERT_TRUE(host.wait_for_page("confirm"));
  });  // the driver returns: the application exits with the window open
  // Not joinable means the driver gave up before it asked, and then there is no answer to wait
  // for.
  ASSERT_TRUE(spend.joinable());
  const bool declined_at_exit = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(declined_at_exit) << "the prompt still waits after the launcher went";
  if (!declined_at_exit) (void)broker->answer("confirm", "", false, std::chrono::steady_clock::now());
  spend.join();
  const auto value = answer.get();
  ASSERT_TRUE(value) << value.error().text();
  // Declining at exit is a normal answer of false, not an error, and leaves no prompt pending.
  EXPECT_FALSE(*value);
  EXPECT_FALSE(broker->pending());
}

}  // namespace
}  // namespace qlm
