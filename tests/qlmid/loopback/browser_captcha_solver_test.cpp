/*
 * Runs the browser captcha flow over a real loopback listener, with a fake host standing in for
 * the interface and the browser. A solve opens the widget address through the host, whose thread
 * takes port and state from that address and posts a token back over HTTP; the solve then returns
 * the token or an error code. The host also records when the wait starts and ends, so tests can
 * compare that with the result. The last test checks which account services get such a solver at
 * all.
 */
#include "qlmid/loopback/browser_captcha_solver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "qlmid/loopback/captcha_receiver.hpp"
#include "qlmid/loopback/raw_http_client.hpp"
#include "support/eventually.hpp"

namespace qlm::qlmid {
namespace {

using namespace std::chrono_literals;

// A host whose "browser" runs the given step on the opened address in a thread of its own.
class TestHost final : public CaptchaHost {
 public:
  // Left empty, the address still counts as opened but nobody visits it; the time-out case relies
  // on that.
  std::function<void(const platform::Url&)> browser;
  bool browser_works = true;
  std::string locale = "en";
  // Two solves can call the host from different threads at once, so opening and notifying both
  // take this lock.
  std::mutex lock;
  std::vector<std::string> opened;
  // Pairs of waiting and every_request in call order; a plain solve leaves {true, false}, then
  // {false, false}.
  std::vector<std::pair<bool, bool>> events;
  std::vector<std::thread> threads;

  // Destroying a std::thread that is still joinable ends the process, and joining one twice
  // throws, so a test that joins early must also clear the list.
  ~TestHost() override {
    for (auto& t : threads) t.join();
  }
  bool open_in_browser(const std::string& address) override {
    std::lock_guard guard(lock);
    opened.push_back(address);
    if (!browser_works) return false;
    auto url = platform::parse_url(address);
    if (browser && url) threads.emplace_back(browser, *url);
    return true;
  }
  std::string ui_locale() override { return locale; }
  void notify_captcha_wait(bool waiting, bool every_request) override {
    std::lock_guard guard(lock);
    events.emplace_back(waiting, every_request);
  }
};

// The first match wins, and a missing field reads as empty text. The query has to decode, because
// the result is dereferenced unchecked.
std::string query_field(const platform::Url& url, std::string_view name) {
  auto pairs = decode_form(url.query.value_or(""));
  for (auto& [k, v] : *pairs)
    if (k == name) return v;
  return {};
}

// The widget page: posts a token with the state it was given, after a wrong state first.
void solving_widget(const platform::Url& url, std::string* page) {
  // The port comes from the address alone, as a real widget would learn it, so this also proves
  // that the solver put its listener's port there.
  auto port = static_cast<std::uint16_t>(std::stoi(query_field(url, "port")));
  auto wrong = testing::raw_exchange(
      port, testing::form_post("/captcha/callback", "token=t&state=" + std::string(43, 'x')));
  EXPECT_EQ(testing::status_line(wrong), "HTTP/1.1 400 Bad Request");
  *page = testing::raw_exchange(
      port, testing::form_post("/captcha/callback", "token=solved-" + query_field(url, "action") +
                                                        "&state=" + query_field(url, "state")));
}

platform::Url widget() { return *captcha_widget_address("https://accounts.example.test/base/"); }

TEST(BrowserCaptchaSolver, WidgetAddressCarriesActionPortStateAndLanguage) {
  // The widget's path replaces the base address's own path; the base's query and fragment go.
  EXPECT_EQ(widget().href(), "https://accounts.example.test/v1/captcha/widget");
  EXPECT_EQ(captcha_widget_address("http://127.0.0.1:8443/api?x=1#f")->href(),
            "http://127.0.0.1:8443/v1/captcha/widget");
  EXPECT_FALSE(captcha_widget_address("not a url"));
  // The widget's languages are fewer than the callback page's: "fr" turns into locale=en here,
  // while the page shown after the post does exist in French.
  EXPECT_EQ(captcha_widget_url(widget(), CaptchaAction::PasswordForgot, 4242, "st-_", "fr"),
            "https://accounts.example.test/v1/captcha/"
            "widget?action=password_forgot&port=4242&state=st-_&locale=en");
  EXPECT_EQ(captcha_widget_language("pt-BR"), "pt-BR");
  EXPECT_EQ(captcha_widget_language("es"), "es");
  // The match is case-sensitive, so "ES" falls back to English although "es" is known.
  EXPECT_EQ(captcha_widget_language("ES"), "en");
}

TEST(BrowserCaptchaSolver, SolvesThroughTheBrowserAndTellsTheInterface) {
  auto host = std::make_shared<TestHost>();
  host->locale = "fr";
  std::string page;
  host->browser = [&page](const platform::Url& url) { solving_widget(url, &page); };
  BrowserCaptchaSolver solver(widget(), host);
  auto token = solver.solve_every_request(CaptchaAction::Login);
  ASSERT_TRUE(token) << token.error().code;
  EXPECT_EQ(token->value_or(""), "solved-login");
  // The solve may return while the widget thread is still storing the reply, so page may be read
  // only after this join.
  for (auto& t : host->threads) t.join();
  host->threads.clear();
  EXPECT_NE(page.find("Vérification terminée"), std::string::npos);
  ASSERT_EQ(host->opened.size(), 1u);
  auto opened = platform::parse_url(host->opened[0]);
  // One host locale, two results: "fr" gave a French closing page above but an English widget.
  EXPECT_EQ(query_field(*opened, "locale"), "en");
  EXPECT_EQ(query_field(*opened, "state").size(), 43u);
  // The second flag is true in both events because solve_every_request was called; solve reports
  // false.
  EXPECT_EQ(host->events, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
  EXPECT_FALSE(solver.slot().current_port());
}

TEST(BrowserCaptchaSolver, CancelTimeOutAndABrowserThatWillNotOpen) {
  {
    auto host = std::make_shared<TestHost>();
    BrowserCaptchaSolver* solver_ptr = nullptr;
    host->browser = [&solver_ptr](const platform::Url&) {
      std::this_thread::sleep_for(100ms);
      solver_ptr->cancel_waiting();
    };
    BrowserCaptchaSolver solver(widget(), host);
    // The browser thread reaches the solver through this pointer, so it must be set before solve
    // starts that thread.
    solver_ptr = &solver;
    auto result = solver.solve(CaptchaAction::Register);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "CLIENT_CAPTCHA_ABORTED");
    EXPECT_EQ(host->events.back(), std::make_pair(false, false));
  }
  {
    auto host = std::make_shared<TestHost>();
    // The browser opens but posts nothing, so the 100 ms limit is what ends this wait.
    BrowserCaptchaSolver solver(widget(), host, 100ms);
    auto result = solver.solve(CaptchaAction::Register);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "CLIENT_CAPTCHA_TIMEOUT");
  }
  {
    auto host = std::make_shared<TestHost>();
    host->browser_works = false;
    BrowserCaptchaSolver solver(widget(), host);
    auto result = solver.solve(CaptchaAction::Register);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "CLIENT_BROWSER");
    EXPECT_FALSE(solver.slot().current_port());
    // Even when the browser fails to open, the host is told that the wait ended, so an interface
    // showing it is not left hanging.
    EXPECT_EQ(host->events, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
  }
}

TEST(BrowserCaptchaSolver, ANewerCaptchaAbortsTheOlder) {
  // The browser thread may write the page after the solve returned: the page outlives the host,
  // whose end joins that thread.
  std::string page;
  auto host = std::make_shared<TestHost>();
  BrowserCaptchaSolver solver(widget(), host, 20s);
  // Only the newer widget is solved; the older one's browser may open after the newer one's.
  host->browser = [&](const platform::Url& url) {
    if (query_field(url, "action") == "reauthenticate") solving_widget(url, &page);
  };
  auto first = std::async(std::launch::async, [&] { return solver.solve(CaptchaAction::Login); });
  // The second solve must find the first one already in the slot; started earlier, it could itself
  // be the older one and get aborted.
  ASSERT_TRUE(test::eventually([&] { return solver.slot().current_port().has_value(); }))
      << "the first solve never opened its listener";
  auto second = solver.solve(CaptchaAction::Reauthenticate);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value_or(""), "solved-reauthenticate");
  auto older = first.get();
  ASSERT_FALSE(older);
  // Being replaced gives the same code as an explicit cancel. Had the older wait merely run out
  // its 20 s, the code would be CLIENT_CAPTCHA_TIMEOUT.
  EXPECT_EQ(older.error().code, "CLIENT_CAPTCHA_ABORTED");
}

}  // namespace
}  // namespace qlm::qlmid

#include "platform/credentials/credential_store.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::qlmid {
namespace {

TEST(AccountStateCaptcha, RemoteServiceGetsTheBrowserSolverLocalOneNone) {
  auto host = std::make_shared<TestHost>();
  QlmId remote("https://accounts.example.test", platform::make_memory_store(), host);
  ASSERT_TRUE(remote.captcha_solver());
  // The client must use the very object that QlmId hands out, since cancelling through another
  // solver would not reach the client's wait.
  EXPECT_EQ(&remote->captcha_solver(), remote.captcha_solver().get());
  EXPECT_TRUE(remote->captcha_solver().is_enabled());

  QlmId local("http://127.0.0.1:9", platform::make_memory_store(), host);
  EXPECT_FALSE(local.captcha_solver());
  // Without a browser solver the client still has a solver to ask, one that reports itself
  // disabled.
  EXPECT_FALSE(local->captcha_solver().is_enabled());

  // A remote address is not enough: with no host there is nothing to open a browser, so no solver
  // is made.
  QlmId no_host("https://accounts.example.test", platform::make_memory_store(), nullptr);
  EXPECT_FALSE(no_host.captcha_solver());
}

}  // namespace
}  // namespace qlm::qlmid
