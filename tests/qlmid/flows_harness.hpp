#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client_harness.hpp"
#include "fakes/account_flows_service.hpp"

namespace qlm::qlmid::testing {

// A captcha solver that answers as told and records what it was asked.
class ScriptedSolver final : public CaptchaSolver {
 public:
  bool enabled = true;
  bool policy = true;
  std::optional<AccountError> failure;
  std::string token = "captcha-token-1";

  [[nodiscard]] bool is_enabled() const override { return enabled; }
  [[nodiscard]] bool follows_policy() const override { return policy; }
  AccountResult<std::optional<std::string>> solve(CaptchaAction action) override {
    return run("solve", action);
  }
  AccountResult<std::optional<std::string>> solve_every_request(CaptchaAction action) override {
    return run("every", action);
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  AccountResult<std::optional<std::string>> run(const char* kind, CaptchaAction action) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::string(kind) + ":" + std::string(captcha_action_text(action)));
    }
    if (failure) return std::unexpected(*failure);
    return std::optional<std::string>(token);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline std::shared_ptr<AccountClient> make_flows_client(
    const std::string& base, std::shared_ptr<platform::CredentialStore> credentials,
    std::shared_ptr<CaptchaSolver> solver) {
  auto http = build_launcher_http_client(base, test_http_options());
  std::shared_ptr<AccountTransport> transport;
  if (http) transport = std::make_shared<HttpAccountTransport>(std::move(*http));
  return std::make_shared<AccountClient>(
      base, transport, std::make_shared<CredentialSavedSessionStore>(base, std::move(credentials)),
      std::move(solver));
}

struct FlowsHarness {
  FlowsHarness() = default;
  // Against another form of the account fake (one whose profiles keep their changes).
  explicit FlowsHarness(std::unique_ptr<fakes::AccountFlowsFake> other) : fake(std::move(other)) {}

  std::unique_ptr<fakes::AccountFlowsFake> fake = std::make_unique<fakes::AccountFlowsFake>();
  std::string base = fake->base_url();
  std::shared_ptr<FaultyCredentialStore> credentials = std::make_shared<FaultyCredentialStore>();
  std::shared_ptr<ScriptedSolver> solver = std::make_shared<ScriptedSolver>();
  std::shared_ptr<AccountClient> client = make_flows_client(base, credentials, solver);

  AccountResult<AccountView> sign_in(const std::string& account_id) {
    return client->adopt_new_session(session_from(fake->issue_session(account_id)));
  }
  // The one request sent to the route, its body parsed (keys sorted).
  nlohmann::json only_body(const std::string& method, const std::string& path) {
    auto sent = fake->requests_to(method, path);
    if (sent.size() != 1) throw std::runtime_error(path + ": " + std::to_string(sent.size()) + " requests");
    return nlohmann::json::parse(sent[0].body);
  }
};

inline std::string body_text(const fakes::RecordedRequest& request) { return request.body; }

}  // namespace qlm::qlmid::testing
