/*
 * Drives the real GTK window through registration, sign-in, two-step verification and the account
 * page by running scripts in the page. The environment is prepared first, then the application is
 * built with the product's own command table, and the scenario talks to it through a small Window
 * wrapper. Each step presses or fills something and then waits for the heading or element of the
 * next screen, so the steps depend on their order. The English half registers a new player, and
 * the Portuguese half signs in one that the fake already knows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_table.hpp"
#include "fakes/account_profile_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework_gtk/gtk_hosted_app.hpp"
#include "main/run.hpp"
#include "support/own_process.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// Page helpers: fill a field found by its label (through the input's own value setter, so the
// interface sees a change), press a button by its text, tick a box by its label.
constexpr const char* kHelpers =
    "const byLabel = (t) => { const l = [...document.querySelectorAll('label')].find(x => "
    "x.textContent.trim() === t);"
    "  return l && (l.htmlFor ? document.getElementById(l.htmlFor) : l.querySelector('input')); };"
    "const fill = (t, v) => { const i = byLabel(t); if (!i) throw new Error('no field ' + t);"
    "  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, v);"
    "  i.dispatchEvent(new Event('input', {bubbles: true})); };"
    "const press = (t) => { const b = [...document.querySelectorAll('button')].find(x => "
    "x.textContent.trim() === t);"
    "  if (!b) throw new Error('no button ' + t); b.click(); };"
    "const tick = (n) => document.querySelectorAll('.consent-checks input')[n].click();";

// Holds only a reference, so the host must outlive it. The helpers are sent along with each run,
// so steps keep working after the page has reloaded.
class Window {
 public:
  explicit Window(GtkHostedApp& host) : host_(host) {}
  void run(const std::string& steps) {
    // A helper that throws, for example because no button has that text, keeps the final return
    // from being reached. The assertion leaves only this method; the scenario itself goes on to
    // its next line.
    auto r = host_.eval(std::string(kHelpers) + steps + "; return true;");
    ASSERT_TRUE(r) << r.error() << " in: " << steps;
  }
  bool until(const std::string& condition) {
    return GtkHostedApp::eventually(
        [&] {
          // The double negation turns a found element into true and null into false. A script that
          // fails counts as not yet, so polling continues while a page is still loading.
          auto r = host_.eval("return !!(" + condition + ");");
          return r && *r == true;
        },
        30);
  }
  // Matches part of a heading. Dumping the text as JSON adds the quotes and escapes that make it a
  // valid script literal.
  bool heading(const std::string& text) {
    return until("[...document.querySelectorAll('h1,h2')].some(h => h.textContent.includes(" +
                 fw::Json(text).dump() + "))");
  }
  void shot(const std::string& name) {
    // Every picture costs this fixed pause: the eight in the scenario add 7.2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const auto file = std::filesystem::path(QLM_ARTEFACTS) / ("gtk-" + name + ".png");
    EXPECT_TRUE(host_.save_page_picture(file)) << name;
    // The size floor catches a picture that was written but is nearly empty; file_size throws if
    // there is no file at all.
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << name;
  }

 private:
  GtkHostedApp& host_;
};

// The sign-in screens and the account page in the real window, against the account fake, in
// English and in Brazilian Portuguese; each screen is saved as a picture.
QLM_OWN_PROCESS_TEST(GtkAccountWindow, TheSignInScreensAndTheAccountPageInTheRealWindow) {
  // Declared first and therefore destroyed last, after the fake and the environment guard that
  // refer to paths inside it.
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  // Configuration and data both go to the temporary folder, so no session saved by an earlier run
  // can skip the sign-in screen.
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  fakes::AccountProfileFake fake;
  // The second factor set here is what brings up the two-step screen in the Portuguese half.
  fake.add_player("mfa@example.test", "pw-mfa-123", "acc-mfa", true, {"totp"});
  env.set("QLM_ACCOUNT_URL", fake.base_url());
  env.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());

  GtkHostedApp::run(
      [](fw::Builder& b) {
        main::configure_builder(b, std::make_shared<fw::Dispatcher>(commands::command_table()));
      },
      [&](GtkHostedApp& host) {
        ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
        ASSERT_TRUE(host.wait_for_page());
        Window w(host);

        ASSERT_TRUE(w.heading("Sign in to QUILLMOR"));
        // The screens stand styled in the real window, not as bare browser defaults.
        auto look = host.eval(
            "const card = getComputedStyle(document.querySelector('.auth-card'));"
            "return {body: getComputedStyle(document.body).backgroundColor, radius: card.borderTopLeftRadius,"
            " google: getComputedStyle(document.querySelector('.btn-google')).backgroundColor};");
        ASSERT_TRUE(look) << look.error();
        EXPECT_EQ((*look)["body"], "rgb(3, 12, 21)");
        EXPECT_EQ((*look)["radius"], "20px");
        EXPECT_EQ((*look)["google"], "rgb(255, 255, 255)");
        w.shot("sign-in-en");
        w.run("press('Create an account')");
        ASSERT_TRUE(w.heading("Create your QUILLMOR account"));
        // A click on a disabled checkbox does nothing, so ticking before the boxes are enabled
        // would leave the consent unset.
        ASSERT_TRUE(w.until("!document.querySelector('.consent-checks input').disabled"));
        w.run(
            "fill('Email', 'gtk.player@example.test'); fill('Password', 'correct horse');"
            "fill('Confirm password', 'correct horse'); tick(0); tick(1)");
        // The longest card fits the window's default 1120x700 whole, at the interface's default
        // size (a zoom of 0.85: 1317x823 of the page's pixels).
        auto fit = host.eval(
            "const c = document.querySelector('.auth-card').getBoundingClientRect();"
            "const l = document.querySelector('.auth-layout');"
            "return {top: c.top, bottom: c.bottom, width: innerWidth, height: innerHeight, scrolls: "
            "l.scrollHeight > l.clientHeight};");
        ASSERT_TRUE(fit) << fit.error();
        // The rectangle is measured from the visible area's top left, so a top of at least 0 and a
        // bottom within innerHeight mean no part is cut off above or below.
        EXPECT_GE((*fit)["top"].get<double>(), 0) << *fit;
        EXPECT_LE((*fit)["bottom"].get<double>(), (*fit)["height"].get<double>()) << *fit;
        EXPECT_EQ((*fit)["scrolls"], false) << *fit;
        w.shot("register-en");
        // Buttons are matched by their whole trimmed text, so this is not confused with 'Create an
        // account' on the sign-in screen.
        w.run("press('Create account')");
        ASSERT_TRUE(w.heading("Check your email"));
        w.shot("email-code-en");
        w.run("fill('6-digit code', '246810'); press('Verify')");
        ASSERT_TRUE(w.until("document.querySelector('.shell')"));
        // Found by its test id and not by its label, so the same step works in both languages.
        w.run("document.querySelector('[data-testid=profile-button]').click()");
        ASSERT_TRUE(w.until("document.querySelector('[data-page=account] .profile-card')"));
        w.shot("account-en");

        // The same screens in Brazilian Portuguese.
        w.run(
            "press('Sign out'); localStorage.setItem('quillmor.language.v2', 'pt-BR'); setTimeout(() => "
            "location.reload(), 50)");
        // The reload is delayed by 50 ms so that the script can return first. Without this pause
        // the wait below could be satisfied by the old page.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(host.wait_for_page());
        ASSERT_TRUE(w.heading("Entrar na QUILLMOR"));
        w.shot("sign-in-pt-BR");
        w.run("fill('E-mail', 'mfa@example.test'); fill('Senha', 'pw-mfa-123'); press('Entrar')");
        ASSERT_TRUE(w.heading("Verificação em duas etapas"));
        w.shot("two-step-pt-BR");
        w.run("fill('Código do autenticador', '123456'); press('Verificar')");
        ASSERT_TRUE(w.until("document.querySelector('.shell')"));
        w.run("document.querySelector('[data-testid=profile-button]').click()");
        ASSERT_TRUE(w.until("document.querySelector('[data-page=account] .profile-card')"));
        // The profile card alone does not show that the sign-in methods are there, so their title
        // is awaited before the picture is taken.
        ASSERT_TRUE(w.until("document.body.innerText.includes('Formas de login')"));
        w.shot("account-pt-BR");
        w.run("press('Sair')");
        // Nothing is reloaded after signing out, so this also shows that the chosen language
        // outlasts the session.
        ASSERT_TRUE(w.heading("Entrar na QUILLMOR"));
        w.run("press('Criar uma conta')");
        ASSERT_TRUE(w.heading("Crie sua conta QUILLMOR"));
        w.shot("register-pt-BR");
      });
}

}  // namespace
}  // namespace qlm
