/*
 * Walks through the wallet in a real window, with the unmodified command table talking to two
 * local fakes, one for accounts and one for payments. The fakes start first, their addresses go
 * into the environment, and then the app starts. The callback signs in through the page's bridge,
 * reloads so the page starts with the session, checks the wallet and makes a Pix charge. A second
 * reload in Brazilian Portuguese checks the same amounts in that language's format.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "fakes/account_profile_service.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// The wallet page in the real window against the account and payment fakes: the pill, the
// balance, the packages and the history, then a Pix charge with its QR code, in English and in
// Brazilian Portuguese; each screen is saved as a picture.
QLM_OWN_PROCESS_TEST(GtkWalletWindow, TheWalletPageAndAPixChargeInTheRealWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  // Both fakes live outside the run call, so they outlast the app that talks to them.
  fakes::AccountProfileFake account;
  // The same address and password are used by the login script below, and the account id links
  // this player to the payment fake.
  account.add_player("ada@example.test", "pw-long-1", "acc-ada");
  fakes::PayServiceFake pay;
  // The service-access token the account fake hands this account out.
  pay.accept_token(fakes::AccountFlowsFake::service_token_of("acc-ada"), "acc-ada");
  env.set("QLM_ACCOUNT_URL", account.base_url());
  env.set("QLM_PAY_URL", pay.base_url());
  // Nothing may leave this machine: the card provider is a closed loopback port.
  env.set("QLM_CARD_PROVIDER_URL", "https://127.0.0.1:9");
  // Points at the test certificates' bundle before the app starts, because the addresses used here
  // are https.
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  GtkHostedApp::run(
      [](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        // Turns an element or null into a plain boolean. A script that fails while the page is
        // reloading counts as not yet, not as an error.
        const auto until = [&](const std::string& condition) {
          return GtkHostedApp::eventually(
              [&] {
                auto r = host.eval("return !!(" + condition + ");");
                return r && *r == true;
              },
              30);
        };
        // The ASSERT ends this lambda and not the test, so callers follow a click with a wait that
        // shows whether it took effect.
        const auto run = [&](const std::string& steps) {
          auto r = host.eval(steps + "; return true;");
          ASSERT_TRUE(r) << r.error() << " in: " << steps;
        };
        // The pause lets the page settle before the picture. The size floor catches a file that
        // was written but holds next to nothing.
        const auto shot = [&](const std::string& name) {
          std::this_thread::sleep_for(std::chrono::milliseconds(900));
          const auto file = std::filesystem::path(QLM_ARTEFACTS) / ("gtk-" + name + ".png");
          EXPECT_TRUE(host.save_page_picture(file)) << name;
          EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
        };

        // Signs in through the bridge instead of the form. The reload waits 50 ms so that the
        // result type gets back to the test before the page is replaced.
        auto login = host.eval(
            "const s = await window.__QLM_BRIDGE__.invoke('qlmid_login', {email: 'ada@example.test', "
            "password: 'pw-long-1'});"
            "setTimeout(() => location.reload(), 50); return s.type;");
        ASSERT_TRUE(login) << login.error();
        ASSERT_EQ(*login, "session");
        // Gives the delayed reload time to begin, so the next wait does not accept the old page.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(host.wait_for_page());
        // The pill's element alone would not do: its state must be ready before it is clicked.
        ASSERT_TRUE(until("document.querySelector('[data-testid=wallet-pill][data-state=ready]')"));
        run("document.querySelector('[data-testid=wallet-pill]').click()");
        ASSERT_TRUE(until("document.querySelector('[data-testid=wallet-balance]')"));
        ASSERT_TRUE(until("document.querySelectorAll('.wallet-history .wallet-row').length === 2"));
        // History and packages are waited for separately from the balance. The style script below
        // reads their elements directly and would throw on a missing one.
        ASSERT_TRUE(until("document.querySelector('.wallet-package[data-package=d10]')"));

        // The page stands styled in the real window: the balance text, the framed sections.
        auto look = host.eval(
            "const pill = document.querySelector('.wallet-pill-count');"
            "const section = getComputedStyle(document.querySelector('.wallet-donate'));"
            "return {balance: document.querySelector('[data-testid=wallet-balance]').textContent, pill: "
            "pill.textContent,"
            " display: getComputedStyle(document.querySelector('.wallet-packages')).display,"
            " frame: section.borderTopStyle};");
        ASSERT_TRUE(look) << look.error();
        EXPECT_EQ((*look)["balance"], "120 QLM Credits");
        EXPECT_EQ((*look)["pill"], "120");
        // A plain block element has display "block" and border style "none", so other values show
        // that the wallet's styles are applied.
        EXPECT_NE((*look)["display"], "block");
        EXPECT_NE((*look)["frame"], "none");
        // Money as the card window writes it; a package without a fee names none.
        auto price =
            host.eval("return document.querySelector('.wallet-package[data-package=d10]').textContent;");
        ASSERT_TRUE(price) << price.error();
        // textContent joins the texts of child elements without a separator, so the credits and
        // the price stand together with no space.
        EXPECT_EQ(*price, "10 QLM CreditsR$ 10.00");
        shot("wallet-en");

        // The order matters: choosing a package brings the quote, the quote is waited for, and
        // then the payment button is pressed.
        run("document.querySelector('.wallet-package[data-package=d10]').click()");
        ASSERT_TRUE(until("document.querySelector('[data-testid=wallet-quote]')"));
        // Finds the button by its English label, so this step has to come before the language is
        // changed.
        run("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Pay with "
            "Pix').click()");
        ASSERT_TRUE(until("document.querySelector('.wallet-charge svg.pix-qr')"));
        // The width is rounded so that it comes back as an integer for the get<int>() below: 250.4
        // becomes 250 and still passes.
        auto qr = host.eval(
            "const svg = document.querySelector('.wallet-charge svg.pix-qr'); const box = "
            "svg.getBoundingClientRect();"
            "return {width: Math.round(box.width), state: "
            "document.querySelector('[data-testid=charge-state]').textContent};");
        ASSERT_TRUE(qr) << qr.error();
        EXPECT_GE((*qr)["width"].get<int>(), 250);
        // Nothing in this test pays the charge, so it stays in its waiting state.
        EXPECT_EQ((*qr)["state"], "Waiting for payment");
        shot("wallet-pix-en");

        // The same page in Brazilian Portuguese.
        run("localStorage.setItem('quillmor.language.v2', 'pt-BR'); setTimeout(() => location.reload(), 50)");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(host.wait_for_page());
        // There is no second login: the session has to outlast this reload too.
        ASSERT_TRUE(until("document.querySelector('[data-testid=wallet-pill][data-state=ready]')"));
        run("document.querySelector('[data-testid=wallet-pill]').click()");
        ASSERT_TRUE(until("document.querySelector('[data-testid=wallet-balance]')"));
        // Still two rows: the charge made above, last seen waiting for payment, has added none.
        ASSERT_TRUE(until("document.querySelectorAll('.wallet-history .wallet-row').length === 2"));
        auto pt = host.eval("return document.querySelector('[data-testid=wallet-balance]').textContent;");
        ASSERT_TRUE(pt) << pt.error();
        EXPECT_EQ(*pt, "120 Créditos QLM");
        // The packages can arrive after the balance, so the price is waited for on its own.
        ASSERT_TRUE(
            until("document.querySelector('.wallet-package[data-package=d10] .wallet-package-price')"));
        // Reads the price element alone, unlike the English check, so the expected text has no
        // credits in front. The decimal sign is now a comma.
        auto pt_price = host.eval(
            "return document.querySelector('.wallet-package[data-package=d10] "
            ".wallet-package-price').textContent;");
        ASSERT_TRUE(pt_price) << pt_price.error();
        EXPECT_EQ(*pt_price, "R$ 10,00");
        shot("wallet-pt-BR");
      });
}

}  // namespace
}  // namespace qlm
