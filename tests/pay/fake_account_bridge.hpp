#pragma once
// A scripted account side for the payment client: the signed-in account, the token answers in
// order (then fresh tokens), a pause inside the token request, and counts of what was asked.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pay/pay_account_bridge.hpp"

namespace qlm::test {

class FakeAccountBridge : public pay::PayAccountBridge {
 public:
  void sign_in(std::string account_id, std::string email = "a@b", bool verified = true) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account_id);
    email_ = std::move(email);
    verified_ = verified;
  }
  void sign_out() {
    std::lock_guard lock(mutex_);
    account_.reset();
  }
  void script_token(pay::PayResult<pay::ServiceAccessToken> answer) {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(answer));
  }
  void set_expires_in(std::uint64_t seconds) { expires_in_ = seconds; }
  // Runs inside the token request, before it answers (sign-outs, switches, pauses).
  void during_fetch(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    during_fetch_ = std::move(hook);
  }
  // The tokens handed out go to this callback too (so the pay fake can accept them).
  void on_issue(std::function<void(const std::string&)> hook) { on_issue_ = std::move(hook); }

  [[nodiscard]] int token_requests() const { return token_requests_.load(); }
  [[nodiscard]] std::string last_token() const {
    std::lock_guard lock(mutex_);
    return last_token_;
  }

  std::optional<std::string> account_id_of_session() override {
    std::lock_guard lock(mutex_);
    return account_;
  }
  pay::PayResult<pay::ServiceAccessToken> fetch_service_access_token() override {
    ++token_requests_;
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = during_fetch_;
    }
    if (hook) hook();
    std::unique_lock lock(mutex_);
    if (!scripted_.empty()) {
      auto answer = std::move(scripted_.front());
      scripted_.pop_front();
      return answer;
    }
    const std::string token = "hdr.tok" + std::to_string(++issued_) + ".sig";
    last_token_ = token;
    lock.unlock();
    if (on_issue_) on_issue_(token);
    return pay::ServiceAccessToken{platform::SecretText(token), expires_in_.load()};
  }
  std::optional<std::string> verified_payer_email() override {
    std::lock_guard lock(mutex_);
    if (!account_) return std::nullopt;
    return pay::usable_payer_email(email_, verified_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> account_;
  std::string email_;
  bool verified_ = false;
  std::deque<pay::PayResult<pay::ServiceAccessToken>> scripted_;
  std::function<void()> during_fetch_;
  std::function<void(const std::string&)> on_issue_;
  std::atomic<int> token_requests_{0};
  std::atomic<std::uint64_t> expires_in_{300};
  int issued_ = 0;
  std::string last_token_;
};

}  // namespace qlm::test
