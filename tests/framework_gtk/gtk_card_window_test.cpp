#include <gtest/gtest.h>

#include <filesystem>

#include "app/ui_locale.hpp"
#include "commands/card_commands.hpp"
#include "fakes/card_provider_service.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "pay/card_page.hpp"
#include "pay/card_sessions.hpp"
#include "pay/card_window.hpp"
#include "pay/fake_account_bridge.hpp"
#include "pay/pay_state.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

bool capture(GtkWindow* window, const std::filesystem::path& file) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return false;
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
  if (!shot) return false;
  std::filesystem::create_directories(file.parent_path());
  const bool saved = gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return saved;
}

// The card page and its policy are built once per process from the provider's settings, which
// each of these tests sets its own way: each runs in a process of its own.
QLM_OWN_PROCESS_TEST(GtkCardWindow, TheCardPageStandsUnderItsSchemeWithItsPayload) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  env.unset("LOCALAPPDATA");
  // The page's texts are the interface locale's, a slot of the process that a test before may
  // have changed.
  env.set("APPDATA", (dir.path() / "roaming").string());
  ASSERT_TRUE(app::set_ui_locale("en"));
  // Nothing may leave this machine: the provider's script is asked of a closed loopback port.
  env.set("QLM_CARD_PROVIDER_URL", "https://127.0.0.1:9");
  auto account = std::make_shared<test::FakeAccountBridge>();
  account->sign_in("acct-1", "ada@example.test");
  pay::PayClientOptions options;
  options.base_url = "https://127.0.0.1:9";
  auto state = pay::new_pay_client(account, options);
  auto sessions = std::make_shared<pay::CardSessions>();

  auto configure = [&](fw::Builder& b) {
    GtkHostedApp::with_table(commands::card_commands())(b);
    b.register_uri_scheme(std::string(pay::kCardScheme), &pay::serve_card_page);
    b.setup([&](fw::App& app) -> std::expected<void, std::string> {
      app.states().manage(state);
      app.states().manage(sessions);
      auto w = app.create_window(*app.context().window_decl("main"));
      if (!w) return std::unexpected(w.error());
      return {};
    });
  };
  GtkHostedApp::run(configure, [&](GtkHostedApp& host) {
    ASSERT_TRUE(host.wait_for_page());
    pay::PaymentView payment;
    payment.payment_id = "6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab";
    payment.credits = 50;
    payment.amount_cents = 5300;
    payment.fee_cents = 300;
    ASSERT_TRUE(sessions->reserve());
    auto opened = pay::open_card_window(host.app(), "TEST-0123abcd-0000-4000-8000-0123456789ab", payment,
                                        pay::CardFunding::credit, 18, "acct-1", "ada@example.test");
    ASSERT_TRUE(opened) << opened.error().code;
    ASSERT_TRUE(host.wait_for_page("card"));
    auto page = host.eval(
        "return {href: location.href, frozen: Object.isFrozen(window.__QLM_CARD__), limit: "
        "window.__QLM_CARD__.maxInstallments,"
        " title: document.title, summary: document.getElementById('card-summary').textContent,"
        " bg: getComputedStyle(document.body).backgroundColor};",
        "card");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ((*page)["href"], "qlmcard://localhost/card.html");
    EXPECT_EQ((*page)["frozen"], true);
    EXPECT_EQ((*page)["limit"], 10);
    EXPECT_EQ((*page)["title"], "Donate by credit card");
    EXPECT_EQ((*page)["summary"], "50 QLM Credits: R$ 50.00 + fee R$ 3.00 = R$ 53.00");
    EXPECT_EQ((*page)["bg"], "rgb(3, 12, 21)");
    // The provider's script cannot load here: the page says so and offers its two buttons.
    ASSERT_TRUE(GtkHostedApp::eventually(
        [&] {
          auto shown = host.eval("return !document.getElementById('card-actions').hidden;", "card");
          return shown && *shown == true;
        },
        60));
    host.on_main([&] {
      auto card = host.window("card");
      EXPECT_EQ(gtk_window_get_transient_for(card->gtk_window()), host.window("main")->gtk_window());
      int width = 0, height = 0;
      gtk_window_get_size(card->gtk_window(), &width, &height);
      EXPECT_EQ(width, 520);
      EXPECT_EQ(height, 780);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto shot = std::filesystem::path(QLM_ARTEFACTS) / "gtk-card-window.png";
    EXPECT_TRUE(host.on_main([&] { return capture(host.window("card")->gtk_window(), shot); }));
    // Its own profile folder stands apart from the main window's.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "com.quillmor.launcher" / "card-webview"));
    // Clicked after the answer: a window that closes within the call may take its answer along.
    auto closed =
        host.eval("setTimeout(() => document.getElementById('card-close').click(), 0); return true;", "card");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(GtkHostedApp::eventually([&] { return host.window("card") == nullptr; }, 60))
        << "the card window did not close within a minute of its close button";
  });
}

// The same payment as in the browser, in the real window: the provider's stand-in form is shown,
// paid, and the window closes after the outcome. The stand-in is served over loopback HTTP, since
// this web view has no way to trust the fakes' test authority.
QLM_OWN_PROCESS_TEST(GtkCardWindow, ACardPaymentIsPaidInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  env.unset("LOCALAPPDATA");
  // The page's texts are the interface locale's, a slot of the process that a test before may
  // have changed.
  env.set("APPDATA", (dir.path() / "roaming").string());
  ASSERT_TRUE(app::set_ui_locale("en"));
  fakes::CardProviderFake provider(fakes::FakeService::Scheme::Http);
  env.set("QLM_CARD_PROVIDER_URL", provider.base_url());
  fakes::PayServiceFake service;
  auto account = std::make_shared<test::FakeAccountBridge>();
  account->on_issue([&service](const std::string& token) { service.accept_token(token); });
  account->sign_in("acct-1", "ada@example.test");
  pay::PayClientOptions options;
  options.base_url = service.base_url();
  options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  options.card_public_key = "TEST-0123abcd-0000-4000-8000-0123456789ab";
  auto state = pay::new_pay_client(account, options);
  auto sessions = std::make_shared<pay::CardSessions>();
  pay::card_timings().end_delay = std::chrono::milliseconds(1500);

  auto configure = [&](fw::Builder& b) {
    GtkHostedApp::with_table(commands::card_commands())(b);
    b.register_uri_scheme(std::string(pay::kCardScheme), &pay::serve_card_page);
    b.setup([&](fw::App& app) -> std::expected<void, std::string> {
      app.states().manage(state);
      app.states().manage(sessions);
      auto w = app.create_window(*app.context().window_decl("main"));
      if (!w) return std::unexpected(w.error());
      return {};
    });
  };
  GtkHostedApp::run(configure, [&](GtkHostedApp& host) {
    ASSERT_TRUE(host.wait_for_page());
    auto started = pay::card_start_task(host.app(), state, "d10", pay::CardFunding::credit,
                                        options.card_public_key, false);
    ASSERT_TRUE(started) << started.error().code;
    ASSERT_TRUE(host.wait_for_page("card"));
    ASSERT_TRUE(GtkHostedApp::eventually(
        [&] {
          auto shown = host.eval("return !!document.querySelector('.stand-in-card');", "card");
          return shown && *shown == true;
        },
        60))
        << "no stand-in form; the page says "
        << host.eval("return document.getElementById('card-status').textContent;", "card")
               .value_or("nothing")
               .dump()
        << "; the provider had " << provider.requests().size() << " requests";
    EXPECT_EQ(provider.count("GET", "/js/v2"), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(host.on_main([&] {
      return capture(host.window("card")->gtk_window(),
                     std::filesystem::path(QLM_ARTEFACTS) / "gtk-card-form.png");
    }));

    ASSERT_TRUE(host.eval("document.querySelector('.stand-in-card button').click(); return true;", "card"));
    ASSERT_TRUE(GtkHostedApp::eventually(
        [&] {
          auto paid = host.eval("return document.querySelector('#card-status.ok') !== null;", "card");
          return paid && *paid == true;
        },
        60));
    auto status = host.eval("return document.getElementById('card-status').textContent;", "card");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, "Payment approved. The credits are in your wallet. You can close this window.");
    EXPECT_TRUE(host.on_main([&] {
      return capture(host.window("card")->gtk_window(),
                     std::filesystem::path(QLM_ARTEFACTS) / "gtk-card-paid.png");
    }));
    const auto sent = service.requests_to(
        "POST", std::string("/v1/me/payments/") + fakes::PayServiceFake::payment_id + "/card");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = nlohmann::json::parse(sent[0].body);
    EXPECT_EQ(body["payment_method_id"], "visa");
    EXPECT_EQ(body["payer_email"], "ada@example.test");
    // The window closes by itself once the outcome has been shown; nothing is cancelled.
    EXPECT_TRUE(GtkHostedApp::eventually([&] { return host.window("card") == nullptr; }, 60));
    const std::string cancel =
        std::string("/v1/me/payments/") + fakes::PayServiceFake::payment_id + "/cancel";
    EXPECT_EQ(service.count("POST", cancel), 0u);

    // A second window in the same run gets a fresh profile; closed before paying, it releases
    // its payment.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto again = pay::card_start_task(host.app(), state, "d10", pay::CardFunding::credit,
                                      options.card_public_key, false);
    ASSERT_TRUE(again) << again.error().code;
    ASSERT_TRUE(host.wait_for_page("card"));
    ASSERT_TRUE(GtkHostedApp::eventually(
        [&] {
          auto shown = host.eval("return !!document.querySelector('.stand-in-card');", "card");
          return shown && *shown == true;
        },
        60));
    host.on_main([&] { (void)host.window("card")->close(); });
    EXPECT_TRUE(GtkHostedApp::eventually([&] { return host.window("card") == nullptr; }, 60));
    EXPECT_TRUE(GtkHostedApp::eventually([&] { return service.count("POST", cancel) == 1; }, 60));
  });
  pay::card_timings() = pay::CardTimings{};
}

}  // namespace
}  // namespace qlm
