// The module-credential protocol on its own: a scripted session and scripted answers.
#include "game_modules/module_call.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qlm::game_modules {
namespace {

// A session that hands out credentials "t1", "t2", ... and records what it was asked.
class ScriptedSession final : public ModuleCredentialSource {
 public:
  std::optional<ModuleError> obtain_failure, renew_failure, reissue_failure;
  std::string account = "acc-1";
  std::uint64_t generation = 1;
  // The binding afterwards, when it differs from the one the credentials were handed out under.
  std::optional<ModuleBinding> bound_after;
  bool signed_out_after = false;
  std::vector<std::string> asked;

  ModuleResult<ModuleCredential> obtain_module_credential(std::string_view, std::string_view) override {
    asked.push_back("obtain");
    if (obtain_failure) return std::unexpected(*obtain_failure);
    return next();
  }
  ModuleResult<ModuleCredential> renew_module_credential(std::string_view, std::string_view,
                                                         const ModuleCredential& rejected) override {
    asked.push_back("renew " + std::string(rejected.access_token.reveal()));
    if (renew_failure) return std::unexpected(*renew_failure);
    return next();
  }
  ModuleResult<ModuleCredential> reissue_module_credential(std::string_view, std::string_view,
                                                           const ModuleCredential& rejected) override {
    asked.push_back("reissue " + std::string(rejected.access_token.reveal()));
    if (reissue_failure) return std::unexpected(*reissue_failure);
    ++generation;
    return next();
  }
  std::optional<ModuleBinding> current_module_credential() override {
    if (signed_out_after) return std::nullopt;
    return bound_after ? bound_after : std::optional<ModuleBinding>(ModuleBinding{account, generation});
  }

 private:
  ModuleCredential next() {
    return ModuleCredential{platform::SecretText("t" + std::to_string(++issued_)), account, generation};
  }
  int issued_ = 0;
};

using Answer = std::expected<std::string, ModuleError>;

struct Case {
  const char* name;
  std::vector<Answer> answers;  // the module's answers, in order
  std::function<void(ScriptedSession&)> setup;
  AccountCheck check = AccountCheck::after_success;
  // Expected:
  std::vector<std::string> asked;
  std::vector<std::string> sent;                // the tokens the sends carried
  std::optional<CredentialAsk> failure_during;  // the protocol's own failure, if any
  std::optional<std::string> final_value;       // a final success
  std::optional<std::string> final_code;        // a final failure of the module
  bool account_changed = false;
};

Answer ok(std::string v) { return v; }
Answer refused(std::uint16_t status, std::string code) {
  return std::unexpected(ModuleError{std::move(code), status});
}

TEST(ModuleCredentialProtocol, Table) {
  using Setup = std::function<void(ScriptedSession&)>;
  const Setup none;
  const auto after = [](std::optional<ModuleBinding> binding) {
    return Setup([binding](ScriptedSession& s) { s.bound_after = binding; });
  };
  const auto check = AccountCheck::after_success;
  const std::optional<CredentialAsk> no_failure;
  const std::optional<std::string> no_value, no_code;
  const Case cases[] = {
      {"a first success", {ok("v")}, none, check, {"obtain"}, {"t1"}, no_failure, "v", no_code, false},
      {"no credential to be had",
       {},
       [](ScriptedSession& s) {
         s.obtain_failure = ModuleError{"MODULE_SESSION_UNAVAILABLE", 0};
       },
       check,
       {"obtain"},
       {},
       CredentialAsk::nothing,
       no_value,
       no_code,
       false},
      {"401: one renewal, then the answer",
       {refused(401, "UNAUTHORIZED"), ok("v")},
       none,
       check,
       {"obtain", "renew t1"},
       {"t1", "t2"},
       no_failure,
       "v",
       no_code,
       false},
      {"403 MODULE_SESSION_REQUIRED: one reissue",
       {refused(403, "MODULE_SESSION_REQUIRED"), ok("v")},
       none,
       check,
       {"obtain", "reissue t1"},
       {"t1", "t2"},
       no_failure,
       "v",
       no_code,
       false},
      {"another 403: no second try",
       {refused(403, "NOT_FRIENDS")},
       none,
       check,
       {"obtain"},
       {"t1"},
       no_failure,
       no_value,
       "NOT_FRIENDS",
       false},
      {"a second 401 is final",
       {refused(401, "UNAUTHORIZED"), refused(401, "UNAUTHORIZED")},
       none,
       check,
       {"obtain", "renew t1"},
       {"t1", "t2"},
       no_failure,
       no_value,
       "UNAUTHORIZED",
       false},
      {"a 403 after the renewal is final",
       {refused(401, "UNAUTHORIZED"), refused(403, "MODULE_SESSION_REQUIRED")},
       none,
       check,
       {"obtain", "renew t1"},
       {"t1", "t2"},
       no_failure,
       no_value,
       "MODULE_SESSION_REQUIRED",
       false},
      {"the renewal fails",
       {refused(401, "UNAUTHORIZED")},
       [](ScriptedSession& s) {
         s.renew_failure = ModuleError{"SERVER_UNAVAILABLE", 503};
       },
       check,
       {"obtain", "renew t1"},
       {"t1"},
       CredentialAsk::renew,
       no_value,
       no_code,
       false},
      {"the reissue fails",
       {refused(403, "MODULE_SESSION_REQUIRED")},
       [](ScriptedSession& s) {
         s.reissue_failure = ModuleError{"CONSENT_OUTDATED", 403};
       },
       check,
       {"obtain", "reissue t1"},
       {"t1"},
       CredentialAsk::reissue,
       no_value,
       no_code,
       false},
      {"signed out meanwhile",
       {ok("v")},
       [](ScriptedSession& s) { s.signed_out_after = true; },
       check,
       {"obtain"},
       {"t1"},
       no_failure,
       "v",
       no_code,
       true},
      {"another account meanwhile",
       {ok("v")},
       after(ModuleBinding{"acc-2", 5}),
       check,
       {"obtain"},
       {"t1"},
       no_failure,
       "v",
       no_code,
       true},
      {"the same account in a later generation",
       {ok("v")},
       after(ModuleBinding{"acc-1", 9}),
       check,
       {"obtain"},
       {"t1"},
       no_failure,
       "v",
       no_code,
       false},
      {"no check asked",
       {ok("v")},
       after(ModuleBinding{"acc-2", 5}),
       AccountCheck::none,
       {"obtain"},
       {"t1"},
       no_failure,
       "v",
       no_code,
       false},
      {"a failure is not checked",
       {refused(500, "SERVER_UNAVAILABLE")},
       after(ModuleBinding{"acc-2", 5}),
       check,
       {"obtain"},
       {"t1"},
       no_failure,
       no_value,
       "SERVER_UNAVAILABLE",
       false},
  };
  for (const auto& c : cases) {
    ScriptedSession session;
    if (c.setup) c.setup(session);
    std::deque<Answer> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> sent;
    auto result = call_with_module_credential(
        session, "https://modules.example.net/launcher/v1/social", "gravewind",
        [&](const ModuleCredential& credential) {
          sent.emplace_back(credential.access_token.reveal());
          Answer a = answers.front();
          answers.pop_front();
          return a;
        },
        [](const ModuleError& e) { return credential_ask(e.status, e.code); }, c.check);
    EXPECT_EQ(session.asked, c.asked) << c.name;
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_TRUE(answers.empty()) << c.name << ": answers left unsent";
    if (c.failure_during) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().during, *c.failure_during) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->credential.access_token.reveal(), sent.back()) << c.name;
    EXPECT_EQ(result->replaced != CredentialAsk::nothing, sent.size() == 2) << c.name;
    if (c.final_value) {
      ASSERT_TRUE(result->answer) << c.name;
      EXPECT_EQ(*result->answer, *c.final_value) << c.name;
    } else {
      ASSERT_FALSE(result->answer) << c.name;
      EXPECT_EQ(result->answer.error().code, *c.final_code) << c.name;
    }
    EXPECT_EQ(result->account_changed, c.account_changed) << c.name;
  }
}

TEST(ModuleCredentialProtocol, WhatAnAnswerAsks) {
  EXPECT_EQ(credential_ask(401, ""), CredentialAsk::renew);
  EXPECT_EQ(credential_ask(401, "MODULE_SESSION_REQUIRED"), CredentialAsk::renew);
  EXPECT_EQ(credential_ask(403, "MODULE_SESSION_REQUIRED"), CredentialAsk::reissue);
  EXPECT_EQ(credential_ask(403, "ACCOUNT_INELIGIBLE"), CredentialAsk::nothing);
  EXPECT_EQ(credential_ask(404, "MODULE_SESSION_REQUIRED"), CredentialAsk::nothing);
  EXPECT_EQ(credential_ask(429, "RATE_LIMITED"), CredentialAsk::nothing);
}

}  // namespace
}  // namespace qlm::game_modules
