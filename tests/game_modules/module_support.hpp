#pragma once
// Shared pieces of the game-module tests: the test authority for the module clients, a clock the
// test moves, and an issuer of module tickets that answers as told.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "fakes/fake_service.hpp"
#include "fakes/test_certificates.hpp"
#include "game_modules/module_credentials.hpp"
#include "game_modules/module_session.hpp"
#include "support/windows_test_compat.hpp"

namespace qlm::game_modules::testing {

// The module clients are built once per process from the settings: the CA bundle must be set
// before the first of them is built, so every test that reaches a fake calls this first.
inline void use_test_authority() {
  ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
}

// A reply of `length` declared bytes of JSON-ish filler that counts what the fake produced, to see
// how much of an oversized body a client read before it gave up.
inline fakes::FakeReply counted_body(std::uint64_t length,
                                     std::shared_ptr<std::atomic<std::uint64_t>> produced) {
  fakes::FakeReply reply;
  reply.stream = fakes::FakeReply::Stream{length, [produced](std::uint64_t, char* out, std::size_t size) {
                                            const std::size_t n = std::min<std::size_t>(size, 1024);
                                            std::fill(out, out + n, ' ');
                                            *produced += n;
                                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                                            return n;
                                          }};
  return reply;
}

struct TestClock {
  std::atomic<MonotonicClock::rep> ticks{MonotonicClock::now().time_since_epoch().count()};
  MonotonicClock::time_point now() const {
    return MonotonicClock::time_point(MonotonicClock::duration(ticks.load()));
  }
  void advance(MonotonicClock::duration by) { ticks += by.count(); }
  ClockFn fn() {
    return [this] { return now(); };
  }
};

class ScriptedIssuer final : public ModuleTicketIssuer {
 public:
  std::optional<std::string> module_session_account_id() override {
    std::lock_guard lock(mutex_);
    return account;
  }
  ModuleResult<ModuleTicket> issue_module_ticket(std::string_view game_id) override {
    std::lock_guard lock(mutex_);
    ++tickets;
    last_game = std::string(game_id);
    if (failure) return std::unexpected(*failure);
    return ModuleTicket{platform::SecretText("qlmt_ticket-" + std::to_string(tickets)), "device-1"};
  }
  bool module_consent_outdated() override {
    std::lock_guard lock(mutex_);
    return consent_outdated;
  }
  void sign_in(std::string id) {
    std::lock_guard lock(mutex_);
    account = std::move(id);
  }
  void sign_out() {
    std::lock_guard lock(mutex_);
    account.reset();
  }
  int ticket_count() {
    std::lock_guard lock(mutex_);
    return tickets;
  }

  std::mutex mutex_;
  std::optional<std::string> account;
  std::optional<ModuleError> failure;
  bool consent_outdated = false;
  int tickets = 0;
  std::string last_game;
};

}  // namespace qlm::game_modules::testing
