#include <gtest/gtest.h>

#include "fakes/account_profile_service.hpp"
#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

const std::string redirect = "http://127.0.0.1:50123/oauth/callback";

Proof proof(Proof::Method method, const char* value) {
  return Proof{method, platform::SecretText(std::string_view(value))};
}

// Leaves a pending link confirmation for the "google" provider.
void pend_link(FlowsHarness& h) {
  auto start = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(start);
  ASSERT_TRUE(
      h.client->complete_oauth_sign_in("google", "link", start->code_verifier.reveal(), std::nullopt));
}

TEST(LinkConfirmation, NeedsAPendingConfirmationAndValidProofs) {
  FlowsHarness h;
  EXPECT_EQ(
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt)
          .error()
          .code,
      "CLIENT_NO_FLOW");
  EXPECT_EQ(h.client->send_link_email_code(std::nullopt).error().code, "CLIENT_NO_FLOW");
  EXPECT_TRUE(h.fake->requests().empty());

  pend_link(h);
  h.fake->clear_requests();
  for (const auto& [p, mfa] : std::vector<std::pair<Proof, std::optional<platform::SecretText>>>{
           {proof(Proof::Method::EmailCode, "12345"), std::nullopt},
           {proof(Proof::Method::EmailCode, "1234567"), std::nullopt},
           {proof(Proof::Method::EmailCode, "12345a"), std::nullopt},
           {proof(Proof::Method::Password, ""), std::nullopt},
           {proof(Proof::Method::Password, "pw"), platform::SecretText(std::string_view("12345"))}}) {
    EXPECT_EQ(h.client->confirm_oauth_link(p, mfa, false, std::nullopt).error().code, "CLIENT_INVALID_INPUT");
  }
  EXPECT_TRUE(h.fake->requests().empty());
}

TEST(LinkConfirmation, ConfirmedWithTheEmailedCode) {
  FlowsHarness h;
  pend_link(h);
  ASSERT_TRUE(h.client->send_link_email_code("en"));
  const auto token = nlohmann::json::parse(h.fake->requests_to("POST", "/v1/oauth/link/email-code")[0].body);
  // A wrong proof keeps the confirmation; the retry sends the same token.
  EXPECT_EQ(h.client
                ->confirm_oauth_link(proof(Proof::Method::EmailCode, "000000"),
                                     platform::SecretText(std::string_view("   ")), false, std::nullopt)
                .error()
                .code,
            "AUTH_INVALID_CREDENTIALS");
  auto done =
      h.client->confirm_oauth_link(proof(Proof::Method::EmailCode, "246810"),
                                   platform::SecretText(std::string_view(" 123456 ")), false, "es, en;q=0.5");
  ASSERT_TRUE(done) << done.error().code;
  EXPECT_EQ(h.client->current_account_id(), "oauth-acc");
  const auto sent = h.fake->requests_to("POST", "/v1/oauth/link/confirm");
  ASSERT_EQ(sent.size(), 2u);
  const auto first = nlohmann::json::parse(sent[0].body);
  const auto second = nlohmann::json::parse(sent[1].body);
  EXPECT_EQ(first["link_token"], token["link_token"]);
  EXPECT_EQ(second["link_token"], token["link_token"]);
  EXPECT_FALSE(first.contains("mfa_code"));
  EXPECT_EQ(second["mfa_code"], "123456");
  EXPECT_EQ(second["email_code"], "246810");
  EXPECT_TRUE(second["device"].is_object());
  EXPECT_FALSE(second.contains("device_token"));  // no saved token matches the masked address
  EXPECT_EQ(sent[1].header("Accept-Language"), "es, en;q=0.5");
  EXPECT_EQ(
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt)
          .error()
          .code,
      "CLIENT_NO_FLOW");
}

TEST(LinkConfirmation, RefusedTokenEndsOnlyThatConfirmation) {
  FlowsHarness h;
  pend_link(h);
  h.fake->script("POST", "/v1/oauth/link/confirm",
                 fakes::FakeReply::json(401, R"({"code":"AUTH_LINK_TOKEN_INVALID"})"));
  EXPECT_EQ(
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt)
          .error()
          .code,
      "AUTH_LINK_TOKEN_INVALID");
  EXPECT_EQ(h.client->send_link_email_code(std::nullopt).error().code, "CLIENT_NO_FLOW");

  // A newer confirmation that arrives while the older token is refused survives the refusal.
  pend_link(h);
  fakes::FakeReply slow = fakes::FakeReply::json(401, R"({"code":"AUTH_LINK_TOKEN_INVALID"})");
  slow.delay = std::chrono::milliseconds(400);
  h.fake->script("POST", "/v1/oauth/link/confirm", slow);
  std::thread refused([&] {
    (void)h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false,
                                       std::nullopt);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pend_link(h);
  refused.join();
  auto done =
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt);
  ASSERT_TRUE(done) << done.error().code;
}

TEST(LinkConfirmation, DeviceTokenOfTheOneMatchingAddress) {
  FlowsHarness h;
  const std::string token = fakes::random_service_token("qlmd_");
  ASSERT_TRUE(
      h.client->remember_device_token("pat@example.test", platform::SecretText(std::string_view(token))));
  pend_link(h);  // masked "p***@example.test"
  ASSERT_TRUE(
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt));
  EXPECT_EQ(h.only_body("POST", "/v1/oauth/link/confirm")["device_token"], token);

  // Two saved addresses that both match: none is sent.
  FlowsHarness two;
  ASSERT_TRUE(
      two.client->remember_device_token("pat@example.test", platform::SecretText(std::string_view(token))));
  ASSERT_TRUE(
      two.client->remember_device_token("pia@example.test", platform::SecretText(std::string_view(token))));
  pend_link(two);
  ASSERT_TRUE(two.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false,
                                             std::nullopt));
  EXPECT_FALSE(two.only_body("POST", "/v1/oauth/link/confirm").contains("device_token"));
}

TEST(LinkConfirmation, CaptchaByPolicy) {
  FlowsHarness h;
  pend_link(h);
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"oauth_link_confirm"}}});
  ASSERT_TRUE(
      h.client->confirm_oauth_link(proof(Proof::Method::Password, "pw"), std::nullopt, false, std::nullopt));
  EXPECT_EQ(h.solver->calls(), std::vector<std::string>{"every:oauth_link_confirm"});
  EXPECT_EQ(h.only_body("POST", "/v1/oauth/link/confirm")["captcha_token"], "captcha-token-1");
}

TEST(IdentityLinks, LinkAndUnlinkForTheSignedInAccount) {
  FlowsHarness h;
  EXPECT_EQ(h.client->start_identity_link("discord", redirect).error().code, "CLIENT_NO_SESSION");
  EXPECT_EQ(h.client->unlink_identity("Discord").error().code, "CLIENT_INVALID_INPUT");
  EXPECT_TRUE(h.fake->requests().empty());
  ASSERT_TRUE(h.sign_in("acc-1"));

  auto start = h.client->start_identity_link("discord", redirect);
  ASSERT_TRUE(start) << start.error().code;
  auto body = h.only_body("POST", "/v1/me/identities/discord/start");
  EXPECT_EQ(body["code_challenge"], pkce_challenge(start->code_verifier.reveal()));
  EXPECT_EQ(body["state"], start->state);
  EXPECT_EQ(body.size(), 4u);

  auto linked = h.client->complete_identity_link("discord", "code", start->code_verifier.reveal());
  ASSERT_TRUE(linked) << linked.error().code;
  EXPECT_EQ(linked->account.identities, (std::vector<std::string>{"google", "discord"}));
  EXPECT_EQ(h.client->current_account()->account.identities, (std::vector<std::string>{"google", "discord"}));
  h.fake->script("POST", "/v1/me/identities/discord", fakes::FakeReply::json(200, "{}"));
  EXPECT_EQ(h.client->complete_identity_link("discord", "code", "v").error().code, "CLIENT_BAD_RESPONSE");

  auto unlinked = h.client->unlink_identity("discord");
  ASSERT_TRUE(unlinked) << unlinked.error().code;
  EXPECT_EQ(unlinked->account.identities, std::vector<std::string>{"google"});  // read again from /v1/me
  EXPECT_EQ(h.fake->count("GET", "/v1/me"), 1u);
  h.fake->script("GET", "/v1/me", fakes::FakeReply::json(503, R"({"code":"UNAVAILABLE"})"));
  EXPECT_EQ(h.client->unlink_identity("discord").error().code, "UNAVAILABLE");
}

// The profile fake keeps what is linked: each removal leaves the others, and removing what is
// not linked changes nothing.
TEST(IdentityLinks, TheProfileFakeKeepsTheLinksLeftAfterEachRemoval) {
  FlowsHarness h(std::make_unique<fakes::AccountProfileFake>());
  ASSERT_TRUE(h.sign_in("acc-1"));
  auto start = h.client->start_identity_link("discord", redirect);
  ASSERT_TRUE(start) << start.error().code;
  auto linked = h.client->complete_identity_link("discord", "code", start->code_verifier.reveal());
  ASSERT_TRUE(linked) << linked.error().code;
  ASSERT_EQ(linked->account.identities, (std::vector<std::string>{"google", "discord"}));
  const struct {
    const char* provider;
    std::vector<std::string> left;
  } steps[] = {{"google", {"discord"}}, {"google", {"discord"}}, {"discord", {}}, {"discord", {}}};
  for (const auto& step : steps) {
    auto unlinked = h.client->unlink_identity(step.provider);
    ASSERT_TRUE(unlinked) << step.provider << ": " << unlinked.error().code;
    EXPECT_EQ(unlinked->account.identities, step.left) << step.provider;
  }
}

}  // namespace
}  // namespace qlm::qlmid
