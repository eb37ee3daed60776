#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/account_service.hpp"

namespace qlm::fakes {

// The account fake with the sign-in flows and the proofs for other parties:
//   POST /v1/auth/login          {"email","password","device",...} -> session | mfa_required,
//                                 401 AUTH_INVALID_CREDENTIALS, 403 AUTH_EMAIL_UNVERIFIED
//   POST /v1/auth/mfa/verify     {"mfa_token","method","code"}    -> session, 401 AUTH_MFA_CODE_INVALID
//   POST /v1/auth/register       {"email","password","consent"}   -> 201, an unverified player
//   POST /v1/auth/email/verify   {"email","password","code"}      -> session, 400 AUTH_EMAIL_CODE_INVALID
//   POST /v1/auth/email/resend   {"email"}                        -> 204
//   POST /v1/auth/password/forgot {"email"}                        -> {"reset_request_id"} (upper-case hex)
//   POST /v1/auth/password/reset  {"email","reset_request_id","code",...} -> 200 {"device_token"} with a
//                                 device id, else 204; 400 AUTH_RESET_CODE_INVALID
//   PUT  /v1/me/password          bearer                          -> 204
//   POST /v1/auth/reauthenticate/email-code bearer                -> 204
//   POST /v1/auth/reauthenticate  bearer {"password"|"email_code"} -> {"access_token","expires_in":300}
//   POST /v1/oauth/{google,discord}/start {"code_challenge",...} -> {"authorization_url"} of the provider
//                                 with this service's redirect_uri
//   POST /v1/oauth/{p}/complete  {"code","code_verifier","device"} -> a session when the verifier matches
//                                 a started challenge (code "mfa" or "qlmo_mfa…": a challenge; code
//                                 "link" or "qlmo_link…": 409 AUTH_LINK_CONFIRMATION_REQUIRED), else
//                                 400 OAUTH_INVALID_GRANT
//   POST /v1/oauth/link/confirm  {"link_token", "password"|"email_code"} -> session ("oauth-acc"),
//                                 401 AUTH_LINK_TOKEN_INVALID, 401 AUTH_INVALID_CREDENTIALS
//   POST /v1/oauth/link/email-code {"link_token"}                  -> 204
//   POST /v1/me/identities/{p}/start, POST /v1/me/identities/{p}, DELETE /v1/me/identities/{p}
//                                 bearer -> the authorization address, the account with {p} linked, 204
//   GET  /v1/captcha/policy                                       -> the policy set, else 503
//   POST /v1/launch-tickets      bearer {"game_id",...}          -> 201 ticket for the ticket device,
//                                 else for the device the account signed in from
//   POST /v1/service-access-tokens bearer {"service"}             -> 201 a three-part token of the
//                                 account: header.base64url({"sub": account id}).signature
// A registered account's record is a new one's: a name the service gave it (display_name_assigned
// true) and no linked provider.
class AccountFlowsFake : public AccountServiceFake {
 public:
  // The code every second factor and every e-mail verification accepts.
  static constexpr const char* good_mfa_code = "123456";
  static constexpr const char* good_email_code = "246810";

  explicit AccountFlowsFake(Scheme scheme = Scheme::Https);
  ~AccountFlowsFake() override { stop(); }

  struct Player {
    std::string password;
    std::string account_id;
    bool verified = true;
    std::vector<std::string> mfa_methods;  // a challenge first when not empty
  };
  void add_player(const std::string& email, Player player);
  void add_player(const std::string& email, std::string password, std::string account_id,
                  bool verified = true, std::vector<std::string> mfa_methods = {}) {
    add_player(email, Player{std::move(password), std::move(account_id), verified, std::move(mfa_methods)});
  }
  [[nodiscard]] std::optional<Player> player(const std::string& email) const;
  // The e-mail address of the player with that account id, if any.
  [[nodiscard]] std::optional<std::string> email_of(const std::string& account_id) const;

  void set_captcha_policy(std::optional<nlohmann::json> policy);
  // The device a launch ticket is bound to (this launcher's device id in most tests).
  void set_ticket_device_id(std::string device_id);

  // Told of every service-access token and launch ticket handed out, with its account (the fake
  // network hands them to the payment and module fakes, which then know whose request it is).
  using IssuedListener = std::function<void(const std::string& token, const std::string& account_id)>;
  void on_service_token(IssuedListener listener);
  void on_launch_ticket(IssuedListener listener);
  // The service-access token this fake hands the account out.
  static std::string service_token_of(const std::string& account_id);

  // The host and path of each provider's authorization address that the start answers.
  static std::string authorize_address(const std::string& provider);

 protected:
  // The record of a registered account is a new one's (see above).
  [[nodiscard]] nlohmann::json record_of(const std::string& account_id) const override;

 private:
  FakeReply login(const RecordedRequest& request);
  FakeReply mfa_verify(const RecordedRequest& request);
  FakeReply register_player(const RecordedRequest& request);
  FakeReply email_verify(const RecordedRequest& request);
  FakeReply captcha_policy(const RecordedRequest& request);
  FakeReply password_forgot(const RecordedRequest& request);
  FakeReply oauth_start(const std::string& provider, const RecordedRequest& request);
  FakeReply oauth_complete(const RecordedRequest& request);
  FakeReply link_confirm(const RecordedRequest& request);
  FakeReply password_reset(const RecordedRequest& request);
  FakeReply reauthenticate(const RecordedRequest& request);
  FakeReply launch_ticket(const RecordedRequest& request);
  // Keeps the `device.id` of a sign-in body as the device of that account's launch tickets.
  // The device id a sign-in body names (empty: none), kept as the account's last one.
  std::string remember_device(const std::string& account_id, const nlohmann::json& body);
  FakeReply service_access_token(const RecordedRequest& request);
  // A session whose account record carries the player's e-mail address.
  nlohmann::json session_for(const std::string& account_id, const std::string& email,
                             const std::string& device = {});

  mutable std::mutex flows_mutex_;
  std::map<std::string, Player> players_;              // e-mail -> player
  std::map<std::string, std::string> mfa_challenges_;  // token -> e-mail
  std::optional<nlohmann::json> captcha_policy_;
  std::map<std::string, std::string> reset_requests_;  // id -> e-mail
  std::set<std::string> oauth_challenges_;
  std::set<std::string> link_tokens_;
  std::string ticket_device_id_;
  std::map<std::string, std::string> signed_in_devices_;  // account id -> device id
  std::set<std::string> registered_;                      // account ids made by registration
  IssuedListener service_token_listener_;
  IssuedListener ticket_listener_;
};

}  // namespace qlm::fakes
