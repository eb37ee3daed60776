#include <gtest/gtest.h>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

const std::string redirect = "http://127.0.0.1:50123/oauth/callback";

bool is_base64url_43(const std::string& text) {
  return text.size() == 43 && std::ranges::all_of(text, [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
         });
}

TEST(OAuth, PkceOfTheRfcVectorAndFreshDraws) {
  // RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  auto a = pkce_pair();
  auto b = pkce_pair();
  EXPECT_TRUE(is_base64url_43(std::string(a.verifier.reveal())));
  EXPECT_TRUE(is_base64url_43(a.challenge));
  EXPECT_EQ(a.challenge, pkce_challenge(a.verifier.reveal()));
  EXPECT_NE(a.verifier.reveal(), b.verifier.reveal());
  EXPECT_NE(a.challenge, b.challenge);
  EXPECT_NE(random_state_token(), random_state_token());
  EXPECT_TRUE(is_base64url_43(random_state_token()));
}

TEST(OAuth, AuthorizationAddressChecks) {
  const std::optional<std::string> base = "https://id.example.test";
  const std::string ok_query = "?client_id=x&redirect_uri=https%3A%2F%2Fid.example.test%2Fcb&state=s";
  struct Case {
    const char* name;
    std::string provider;
    std::string address;
    std::optional<std::string> redirect_base;
    bool accepted;
  } cases[] = {
      {"discord", "discord", "https://discord.com/oauth2/authorize" + ok_query, base, true},
      {"host in capitals", "discord", "https://DISCORD.com/oauth2/authorize" + ok_query, base, true},
      {"explicit 443", "discord", "https://discord.com:443/oauth2/authorize" + ok_query, base, true},
      {"google", "google", "https://accounts.google.com/o/oauth2/v2/auth" + ok_query, base, true},
      {"port 8443", "discord", "https://discord.com:8443/oauth2/authorize" + ok_query, base, false},
      {"http", "discord", "http://discord.com/oauth2/authorize" + ok_query, base, false},
      {"user name", "discord", "https://u@discord.com/oauth2/authorize" + ok_query, base, false},
      {"trailing slash", "discord", "https://discord.com/oauth2/authorize/" + ok_query, base, false},
      {"empty fragment", "discord", "https://discord.com/oauth2/authorize" + ok_query + "#", base, false},
      {"other provider's host", "discord", "https://accounts.google.com/oauth2/authorize" + ok_query, base,
       false},
      {"no redirect_uri", "discord", "https://discord.com/oauth2/authorize?state=s", base, false},
      {"two redirect_uri", "discord",
       "https://discord.com/oauth2/authorize" + ok_query + "&redirect_uri=https%3A%2F%2Fid.example.test%2Fcb",
       base, false},
      {"redirect_uri without slash", "discord",
       "https://discord.com/oauth2/authorize?redirect_uri=https%3A%2F%2Fid.example.test", base, false},
      {"redirect_uri on a look-alike host", "discord",
       "https://discord.com/oauth2/authorize?redirect_uri=https%3A%2F%2Fid.example.test.evil%2Fcb", base,
       false},
      {"plain redirect_uri", "discord",
       "https://discord.com/oauth2/authorize?redirect_uri=https://id.example.test/cb", base, true},
      {"no redirect_uri, loopback service", "discord", "https://discord.com/oauth2/authorize?state=s",
       std::nullopt, true},
      {"not a URL", "discord", "discord.com/oauth2/authorize", base, false},
  };
  for (const auto& c : cases) {
    AccountResponse reply{200, std::nullopt, nlohmann::json{{"authorization_url", c.address}}.dump()};
    auto checked = check_authorization_url(reply, c.provider, c.redirect_base);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.name;
    if (checked) {
      EXPECT_EQ(*checked, c.address) << c.name;  // as sent, not re-serialised
    }
  }
  auto refused =
      check_authorization_url({503, std::nullopt, R"({"code":"OAUTH_UNAVAILABLE"})"}, "google", base);
  EXPECT_EQ(refused.error().code, "OAUTH_UNAVAILABLE");
  EXPECT_EQ(check_authorization_url({200, std::nullopt, "{}"}, "google", base).error().code,
            "CLIENT_BAD_RESPONSE");
}

TEST(OAuth, ProvidersAreExact) {
  FlowsHarness h;
  for (const char* provider : {"Google", "DISCORD", " google", "github"}) {
    EXPECT_EQ(h.client->start_oauth_sign_in(provider, redirect, std::nullopt, "en", true).error().code,
              "CLIENT_INVALID_INPUT");
    EXPECT_EQ(h.client->complete_oauth_sign_in(provider, "c", "v", std::nullopt).error().code,
              "CLIENT_INVALID_INPUT");
  }
  EXPECT_TRUE(h.fake->requests().empty());
}

TEST(OAuth, StartBodies) {
  FlowsHarness h;
  h.fake->set_captcha_policy(nlohmann::json{{"always_required", {"oauth_signup"}}});
  // Without a consent no captcha runs, even when asked; a locale outside the three is left out.
  auto plain = h.client->start_oauth_sign_in("discord", redirect, std::nullopt, "pt-br", true);
  ASSERT_TRUE(plain) << plain.error().code;
  EXPECT_TRUE(h.solver->calls().empty());
  auto body = h.only_body("POST", "/v1/oauth/discord/start");
  EXPECT_EQ(body["code_challenge"], pkce_challenge(plain->code_verifier.reveal()));
  EXPECT_EQ(body["state"], plain->state);
  body.erase("code_challenge");
  body.erase("state");
  EXPECT_EQ(body.dump(), R"({"code_challenge_method":"S256","redirect_uri":")" + redirect + R"("})");
  EXPECT_TRUE(plain->authorization_url.starts_with("https://discord.com/oauth2/authorize?"));

  auto with_consent =
      h.client->start_oauth_sign_in("google", redirect, ConsentInput{"t1", "p1"}, std::string("es"), false);
  ASSERT_TRUE(with_consent) << with_consent.error().code;
  EXPECT_EQ(h.solver->calls(), std::vector<std::string>{"every:oauth_signup"});
  body = h.only_body("POST", "/v1/oauth/google/start");
  EXPECT_EQ(body["locale"], "es");
  EXPECT_EQ(body["consent"].dump(), R"({"age_confirmed":true,"privacy_version":"p1","terms_version":"t1"})");
  EXPECT_EQ(body["captcha_token"], "captcha-token-1");
  for (const auto& r : h.fake->requests()) {
    EXPECT_FALSE(r.header("Accept-Language"));
    EXPECT_FALSE(r.header("Authorization"));
  }
}

TEST(OAuth, CompleteSignsInOrKeepsAChallenge) {
  FlowsHarness h;
  auto start = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(start);
  auto wrong = h.client->complete_oauth_sign_in("google", "code", "not-the-verifier", std::nullopt);
  EXPECT_EQ(wrong.error().code, "OAUTH_INVALID_GRANT");
  auto done = h.client->complete_oauth_sign_in("google", "code", start->code_verifier.reveal(), "en");
  ASSERT_TRUE(done) << done.error().code;
  EXPECT_EQ(auth_result_json(*done)["session"]["account"]["accountId"], "oauth-acc");
  const auto sent = h.fake->requests_to("POST", "/v1/oauth/google/complete");
  EXPECT_EQ(sent[1].header("Accept-Language"), "en");
  EXPECT_TRUE(nlohmann::json::parse(sent[1].body)["device"].is_object());

  auto again = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  auto mfa = h.client->complete_oauth_sign_in("google", "mfa", again->code_verifier.reveal(), std::nullopt);
  ASSERT_TRUE(mfa);
  EXPECT_EQ(auth_result_json(*mfa).dump(), R"({"type":"mfaRequired","methods":["totp"]})");
}

AccountResponse link_reply(nlohmann::json details) {
  return {
      409, std::nullopt,
      nlohmann::json{{"code", "AUTH_LINK_CONFIRMATION_REQUIRED"}, {"details", std::move(details)}}.dump()};
}

TEST(OAuth, LinkConfirmationPath) {
  FlowsHarness h;
  const std::string token = fakes::random_service_token("qlml_");
  struct Case {
    const char* name;
    nlohmann::json details;
    std::string expected;  // the result JSON, or the error code
  } cases[] = {
      {"lifetime capped",
       {{"link_token", token},
        {"methods", {"totp", "password", "EMAIL_CODE", "email_code"}},
        {"expires_in", 3600}},
       R"({"type":"linkConfirmationRequired","provider":"discord","methods":["password","email_code"],"mfaRequired":false,"emailMasked":null,"expiresIn":600})"},
      {"no lifetime",
       {{"link_token", token}, {"mfa_required", true}, {"email_masked", "p***@x"}},
       R"({"type":"linkConfirmationRequired","provider":"discord","methods":[],"mfaRequired":true,"emailMasked":"p***@x","expiresIn":600})"},
      {"null lifetime",
       {{"link_token", token}, {"expires_in", nullptr}, {"email_masked", std::string(255, 'm')}},
       R"({"type":"linkConfirmationRequired","provider":"discord","methods":[],"mfaRequired":false,"emailMasked":null,"expiresIn":600})"},
      {"short lifetime",
       {{"link_token", token}, {"expires_in", 0}},
       R"({"type":"linkConfirmationRequired","provider":"discord","methods":[],"mfaRequired":false,"emailMasked":null,"expiresIn":0})"},
      {"token of 47", {{"link_token", token.substr(1)}}, "CLIENT_BAD_RESPONSE"},
      {"token with +", {{"link_token", token.substr(0, 47) + "+"}}, "CLIENT_BAD_RESPONSE"},
      {"no token", {{"methods", {"password"}}}, "CLIENT_BAD_RESPONSE"},
      {"methods null", {{"link_token", token}, {"methods", nullptr}}, "CLIENT_BAD_RESPONSE"},
      {"fractional lifetime", {{"link_token", token}, {"expires_in", 1.5}}, "CLIENT_BAD_RESPONSE"},
  };
  for (const auto& c : cases) {
    h.fake->script("POST", "/v1/oauth/discord/complete",
                   fakes::FakeReply::json(409, link_reply(c.details).body));
    auto result = h.client->complete_oauth_sign_in("discord", "code", "verifier", std::nullopt);
    const std::string got = result ? auth_result_json(*result).dump() : result.error().code;
    EXPECT_EQ(got, c.expected) << c.name;
    if (!result) {
      EXPECT_FALSE(result.error().status) << c.name;
    }
  }
  // Another 409 is the service error; a pending confirmation stays.
  h.fake->script("POST", "/v1/oauth/discord/complete",
                 fakes::FakeReply::json(409, R"({"code":"AUTH_IDENTITY_TAKEN"})"));
  auto other = h.client->complete_oauth_sign_in("discord", "code", "verifier", std::nullopt);
  EXPECT_EQ(serialize_account_error(other.error()).dump(), R"({"code":"AUTH_IDENTITY_TAKEN","status":409})");
}

TEST(OAuth, LinkConfirmationKeptUntilReplacedOrSignedIn) {
  FlowsHarness h;
  auto start = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  auto link = h.client->complete_oauth_sign_in("google", "link", start->code_verifier.reveal(), std::nullopt);
  ASSERT_TRUE(link) << link.error().code;
  auto held = h.client->current_link_confirmation();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->second, "google");
  const std::string first(held->first.reveal());

  // A bad second reply leaves it; an MFA completion leaves it; a session ends it.
  h.fake->script("POST", "/v1/oauth/google/complete",
                 fakes::FakeReply::json(409, link_reply({{"link_token", "bad"}}).body));
  EXPECT_FALSE(h.client->complete_oauth_sign_in("google", "link", "v", std::nullopt));
  EXPECT_EQ(h.client->current_link_confirmation()->first.reveal(), first);
  auto again = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(h.client->complete_oauth_sign_in("google", "mfa", again->code_verifier.reveal(), std::nullopt));
  EXPECT_EQ(h.client->current_link_confirmation()->first.reveal(), first);
  auto third = h.client->start_oauth_sign_in("google", redirect, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(
      h.client->complete_oauth_sign_in("google", "code", third->code_verifier.reveal(), std::nullopt));
  EXPECT_FALSE(h.client->current_link_confirmation());
}

}  // namespace
}  // namespace qlm::qlmid
