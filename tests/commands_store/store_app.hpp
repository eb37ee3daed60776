#pragma once
// A hosted app serving the store commands over a payment state on the pay fake and a scripted
// account side, with the confirmation broker registered, and the means to answer the
// confirmation window as its page would.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "app/prompt_slot.hpp"
#include "commands/card_commands.hpp"
#include "commands/store_commands.hpp"
#include "pay/card_page.hpp"
#include "pay/card_sessions.hpp"
#include "pay/card_window.hpp"
#include "support/temp_folder.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"
#include "framework/hosted_app.hpp"
#include "pay/fake_account_bridge.hpp"
#include "pay/pay_state.hpp"
#include "pay/spend_confirm_broker.hpp"

namespace qlm::commands::testing {

// A window other than the main one, reached over its own listener with its own token.
struct HostedWindow {
  int port = 0;
  std::string token;

  std::pair<int, fw::Json> call(const std::string& command, const fw::Json& args) const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    auto res =
        c.Post(("/__qlm/ipc/" + command).c_str(), {{"X-QLM-Token", token}}, args.dump(), "application/json");
    if (!res) return {0, nullptr};
    return {res->status, res->body.empty() ? fw::Json(nullptr) : fw::Json::parse(res->body, nullptr, false)};
  }
  int act(const std::string& action, const fw::Json& body = fw::Json::object()) const {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Post(("/__qlm/window/" + action).c_str(), {{"X-QLM-Token", token}}, body.dump(),
                      "application/json");
    return res ? res->status : 0;
  }
  std::string get(const std::string& path) const {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Get(path.c_str(), {{"X-QLM-Token", token}});
    return res ? res->body : std::string();
  }
  // The nonce the window's init script hands its page.
  std::string nonce() const {
    std::smatch m;
    const std::string script = get("/__qlm/init.js");
    if (std::regex_search(script, m, std::regex(R"(nonce\\":\\"([0-9a-f]{64}))"))) return m[1];
    return {};
  }
  // The payload object the init script defines.
  fw::Json payload() const {
    const std::string script = get("/__qlm/init.js");
    const auto start = script.find("JSON.parse(") + 11;
    const auto end = script.rfind("))");
    return fw::Json::parse(fw::Json::parse(script.substr(start, end - start)).get<std::string>());
  }
};

inline std::vector<fw::CommandDecl> store_and_card_commands() {
  auto table = store_commands();
  for (auto& d : card_commands()) table.push_back(std::move(d));
  return table;
}

struct StoreApp {
  test::TempFolder folders;
  test::EnvGuard env;
  fakes::PayServiceFake service;
  std::shared_ptr<test::FakeAccountBridge> account = std::make_shared<test::FakeAccountBridge>();
  std::shared_ptr<pay::PayState> pay;
  std::shared_ptr<pay::SpendConfirmBroker> broker = std::make_shared<pay::SpendConfirmBroker>();
  std::shared_ptr<pay::CardSessions> sessions = std::make_shared<pay::CardSessions>();
  std::unique_ptr<test::HostedApp> hosted;
  std::chrono::steady_clock::time_point clock_at = std::chrono::steady_clock::now();

  explicit StoreApp(bool signed_in = true) {
    // The confirmation takes the process-wide prompt slot, which keeps a cooling second after a
    // prompt closed: each test starts with a free slot, whatever ran before it.
    prompt_pause_over();
    // The card window's profiles go below the local data folder.
    env.set("LOCALAPPDATA", (folders.path() / "local").string());
    pay::card_timings().end_delay = std::chrono::milliseconds(200);
    account->on_issue([this](const std::string& token) { service.accept_token(token); });
    if (signed_in) account->sign_in("acct-1", "ada@example.test");
    pay::PayClientOptions options;
    options.base_url = service.base_url();
    options.ca_bundle = fakes::test_certificates().ca_bundle.string();
    options.card_public_key = "TEST-0123abcd-0000-4000-8000-0123456789ab";
    pay = pay::new_pay_client(account, options);
    pay->spend_sleep = [](std::chrono::milliseconds) {};
    pay->now = [this] { return clock_at; };
    broker->min_dwell = std::chrono::milliseconds(0);
    hosted = std::make_unique<test::HostedApp>(
        store_and_card_commands(), fw::headless::HeadlessOptions{},
        [this](fw::App& app) -> std::expected<void, std::string> {
          app.states().manage(pay);
          app.states().manage(broker);
          app.states().manage(sessions);
          return {};
        },
        [](fw::Builder& b) { b.register_uri_scheme(std::string(pay::kCardScheme), &pay::serve_card_page); });
  }
  ~StoreApp() {
    (void)sessions->forget();
    hosted.reset();
    pay::card_timings() = pay::CardTimings{};
  }

  std::pair<int, fw::Json> call(const std::string& command, const fw::Json& args = fw::Json::object()) {
    return hosted->call(command, args.dump());
  }
  // A call left running (a spend waiting for its confirmation).
  std::future<std::pair<int, fw::Json>> start(const std::string& command, const fw::Json& args) {
    return std::async(std::launch::async, [this, command, args] { return call(command, args); });
  }
  void advance(std::chrono::milliseconds by) { clock_at += by; }
  // Ends the second after a closed prompt in which the slot refuses the next one, as if it passed.
  static void prompt_pause_over() { app::native_prompt_slot().reset_for_tests(); }

  std::optional<HostedWindow> window(const std::string& label,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (auto w = std::dynamic_pointer_cast<fw::headless::WindowServer>(hosted->app().window(label))) {
        // The confirmation stands once its window watches its events and the main window is
        // disabled; a person acts on it only then.
        if (label == "confirm")
          eventually([&] { return !hosted->main_window()->state().enabled || !hosted->app().window(label); });
        return HostedWindow{w->port(), w->token()};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }
  bool window_gone(const std::string& label, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (!hosted->app().window(label)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static bool eventually(const std::function<bool()>& check,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!check()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Answers the confirmation window as its page does.
  std::pair<int, fw::Json> answer_confirm(bool accept) {
    auto w = window("confirm");
    if (!w) return {0, nullptr};
    return w->call("confirm_answer", {{"nonce", w->nonce()}, {"accept", accept}});
  }
};

inline fw::Json pay_error(const std::string& code, int status = 0) {
  return fw::Json{{"code", code}, {"status", status}};
}

}  // namespace qlm::commands::testing
