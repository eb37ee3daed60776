/*
 * Answers the sign-in, registration, password, provider-link and token routes from in-memory maps.
 * The constructor binds the routes to handlers; a typical handler parses the body, checks and
 * changes the maps under flows_mutex_, and takes sessions from the base class. Several flows span
 * two calls: the first stores a token, challenge or request id, and the second looks it up and
 * uses it up on success. flows_mutex_ is not recursive, so a helper that locks it, such as
 * remember_device or email_of, has to be called after the caller has let it go.
 */
#include "fakes/account_flows_service.hpp"

#include <openssl/sha.h>

#include <cstdio>
#include <functional>

#include "fakes/request_body.hpp"

namespace qlm::fakes {

namespace {

// The PKCE S256 transform: SHA-256 of the verifier in base64url without padding, so that it can be
// compared with the code_challenge text sent at the start. The 32 digest bytes are 256 bits, which
// give 42 characters of six bits and a last one from the four bits left, 43 in all.
std::string s256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char byte : digest) {
    // Old bits may fall off the top of the unsigned value without harm: at most 4 bits wait from
    // the bytes before, so only the low 12 are read.
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      out += alphabet[(bits >> (count - 6)) & 63];
      count -= 6;
    }
  }
  // Fills the last group with zeros on the right: with count at 4, the bits move up by 2 to make
  // six.
  if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
  return out;
}

}  // namespace

std::string AccountFlowsFake::authorize_address(const std::string& provider) {
  return provider == "google" ? "https://accounts.google.com/o/oauth2/v2/auth"
                              : "https://discord.com/oauth2/authorize";
}

// Keeps the challenge for oauth_complete to match. Signing in and linking a provider both come
// through here, and the challenge is stored without its provider or account.
FakeReply AccountFlowsFake::oauth_start(const std::string& provider, const RecordedRequest& request) {
  const auto body = object_body(request);
  {
    std::lock_guard lock(flows_mutex_);
    oauth_challenges_.insert(text_of(body, "code_challenge"));
  }
  const std::string address = authorize_address(provider) + "?client_id=launcher&redirect_uri=" + base_url() +
                              "%2Fv1%2Foauth%2F" + provider + "%2Fcallback&state=" + text_of(body, "state");
  return FakeReply::json(200, nlohmann::json{{"authorization_url", address}}.dump());
}

FakeReply AccountFlowsFake::oauth_complete(const RecordedRequest& request) {
  const auto body = object_body(request);
  {
    std::lock_guard lock(flows_mutex_);
    // The erase is check and use in one step: it returns 0 for an unknown challenge, and a known
    // one is gone afterwards, even when the answer below is link or mfa. A second complete with
    // the same verifier gets the 400.
    if (oauth_challenges_.erase(s256(text_of(body, "code_verifier"))) == 0) {
      return refusal(400, "OAUTH_INVALID_GRANT");
    }
  }
  // The kind of answer rides on the code: "link" or "mfa", bare or as the start of a code of the
  // provider's shape (as the launcher's receiver passes it on).
  const std::string code = text_of(body, "code");
  // The longer form matches only behind qlmo_: "qlmo_link42" counts as link, while "link42" does
  // not and leads to a plain session.
  auto is = [&code](const std::string& kind) { return code == kind || code.starts_with("qlmo_" + kind); };
  if (is("link")) {
    const std::string link_token = random_service_token("qlml_");
    {
      std::lock_guard lock(flows_mutex_);
      link_tokens_.insert(link_token);
    }
    return FakeReply::json(409, nlohmann::json{{"code", "AUTH_LINK_CONFIRMATION_REQUIRED"},
                                               {"details",
                                                {{"link_token", link_token},
                                                 {"methods", {"password", "email_code"}},
                                                 {"email_masked", "p***@example.test"},
                                                 {"expires_in", 300}}}}
                                    .dump());
  }
  if (is("mfa")) {
    return FakeReply::json(200, nlohmann::json{{"type", "mfa_required"},
                                               {"mfa_token", random_service_token("qlmm_")},
                                               {"methods", {"totp"}},
                                               {"expires_in", 300}}
                                    .dump());
  }
  auto session = issue_session("oauth-acc");
  // Tells a session from the mfa_required answer, which is also a 200.
  session["type"] = "session";
  return FakeReply::json(200, session.dump());
}

// The token is checked before the proof and erased only once the proof holds: a wrong password or
// code leaves it in place for another try, and a confirmed link cannot be repeated with the same
// token. One proof is enough, the password "pw" or good_email_code.
FakeReply AccountFlowsFake::link_confirm(const RecordedRequest& request) {
  const auto body = object_body(request);
  {
    std::lock_guard lock(flows_mutex_);
    auto found = link_tokens_.find(text_of(body, "link_token"));
    if (found == link_tokens_.end()) return refusal(401, "AUTH_LINK_TOKEN_INVALID");
    if (text_of(body, "password") != "pw" && text_of(body, "email_code") != good_email_code) {
      return refusal(401, "AUTH_INVALID_CREDENTIALS");
    }
    link_tokens_.erase(found);
  }
  return FakeReply::json(200, issue_session("oauth-acc").dump());
}

// The handlers hold a plain this, so none may run once the object is gone; the destructor calls
// stop while the members still exist.
AccountFlowsFake::AccountFlowsFake(Scheme scheme) : AccountServiceFake(scheme) {
  on("POST", "/v1/auth/login", [this](const RecordedRequest& r) { return login(r); });
  on("POST", "/v1/auth/mfa/verify", [this](const RecordedRequest& r) { return mfa_verify(r); });
  on("POST", "/v1/auth/register", [this](const RecordedRequest& r) { return register_player(r); });
  on("POST", "/v1/auth/email/verify", [this](const RecordedRequest& r) { return email_verify(r); });
  on("POST", "/v1/auth/email/resend", [](const RecordedRequest&) { return FakeReply::json(204, ""); });
  on("POST", "/v1/auth/password/forgot", [this](const RecordedRequest& r) { return password_forgot(r); });
  on("POST", "/v1/auth/password/reset", [this](const RecordedRequest& r) { return password_reset(r); });
  on("PUT", "/v1/me/password", [this](const RecordedRequest& r) {
    return bearer_account(r) ? FakeReply::json(204, "") : refusal(401, "AUTH_UNAUTHORIZED");
  });
  on("POST", "/v1/auth/reauthenticate/email-code", [this](const RecordedRequest& r) {
    return bearer_account(r) ? FakeReply::json(204, "") : refusal(401, "AUTH_UNAUTHORIZED");
  });
  on("POST", "/v1/auth/reauthenticate", [this](const RecordedRequest& r) { return reauthenticate(r); });
  // The std::string type lets + join the literals to the paths. Handlers that need the provider
  // capture a copy, since they outlive the loop variable.
  for (const std::string provider : {"google", "discord"}) {
    on("POST", "/v1/oauth/" + provider + "/start",
       [this, provider](const RecordedRequest& r) { return oauth_start(provider, r); });
    on("POST", "/v1/oauth/" + provider + "/complete",
       [this](const RecordedRequest& r) { return oauth_complete(r); });
    on("POST", "/v1/me/identities/" + provider + "/start", [this, provider](const RecordedRequest& r) {
      return bearer_account(r) ? oauth_start(provider, r) : refusal(401, "AUTH_UNAUTHORIZED");
    });
    // Nothing is stored here: the linked provider shows in this reply only. AccountProfileFake
    // registers the same route with a handler that keeps the link.
    on("POST", "/v1/me/identities/" + provider, [this, provider](const RecordedRequest& r) {
      auto account = bearer_account(r);
      if (!account) return refusal(401, "AUTH_UNAUTHORIZED");
      auto record = account_record(*account);
      record["identities"] = {"google", provider};
      return FakeReply::json(200, record.dump());
    });
    on("DELETE", "/v1/me/identities/" + provider, [this](const RecordedRequest& r) {
      return bearer_account(r) ? FakeReply::json(204, "") : refusal(401, "AUTH_UNAUTHORIZED");
    });
  }
  on("POST", "/v1/oauth/link/confirm", [this](const RecordedRequest& r) { return link_confirm(r); });
  on("POST", "/v1/oauth/link/email-code", [](const RecordedRequest&) { return FakeReply::json(204, ""); });
  on("GET", "/v1/captcha/policy", [this](const RecordedRequest& r) { return captcha_policy(r); });
  on("POST", "/v1/launch-tickets", [this](const RecordedRequest& r) { return launch_ticket(r); });
  on("POST", "/v1/service-access-tokens",
     [this](const RecordedRequest& r) { return service_access_token(r); });
}

void AccountFlowsFake::add_player(const std::string& email, Player player) {
  std::lock_guard lock(flows_mutex_);
  players_[email] = std::move(player);
}

// Hands out a copy, so the caller can read it after the lock is released while handlers go on
// changing the map.
std::optional<AccountFlowsFake::Player> AccountFlowsFake::player(const std::string& email) const {
  std::lock_guard lock(flows_mutex_);
  auto found = players_.find(email);
  if (found == players_.end()) return std::nullopt;
  return found->second;
}

// players_ is keyed by e-mail, so an account id is found by walking it; if players share an id,
// the first address in sorted order is returned.
std::optional<std::string> AccountFlowsFake::email_of(const std::string& account_id) const {
  std::lock_guard lock(flows_mutex_);
  for (const auto& [email, p] : players_) {
    if (p.account_id == account_id) return email;
  }
  return std::nullopt;
}

void AccountFlowsFake::set_captcha_policy(std::optional<nlohmann::json> policy) {
  std::lock_guard lock(flows_mutex_);
  captcha_policy_ = std::move(policy);
}

void AccountFlowsFake::set_ticket_device_id(std::string device_id) {
  std::lock_guard lock(flows_mutex_);
  ticket_device_id_ = std::move(device_id);
}

nlohmann::json AccountFlowsFake::session_for(const std::string& account_id, const std::string& email,
                                             const std::string& device) {
  auto session = issue_session(account_id, 3600, true, device);
  session["account"]["email"] = email;
  return session;
}

// The order of the checks matters: an unknown address and a wrong password get the same 401, and
// only the right password brings out the 403 of an unverified address. A verified player with
// mfa_methods gets a challenge and no session; the token is stored with the e-mail so that
// mfa_verify can tell who is signing in.
FakeReply AccountFlowsFake::login(const RecordedRequest& request) {
  const auto body = object_body(request);
  std::string account_id;
  std::vector<std::string> methods;
  const std::string email = text_of(body, "email");
  {
    std::lock_guard lock(flows_mutex_);
    auto found = players_.find(email);
    if (found == players_.end() || found->second.password != text_of(body, "password")) {
      return refusal(401, "AUTH_INVALID_CREDENTIALS");
    }
    if (!found->second.verified) return refusal(403, "AUTH_EMAIL_UNVERIFIED");
    account_id = found->second.account_id;
    methods = found->second.mfa_methods;
    if (!methods.empty()) {
      const std::string token = random_service_token("qlmm_");
      mfa_challenges_[token] = email;
      return FakeReply::json(
          200,
          nlohmann::json{
              {"type", "mfa_required"}, {"mfa_token", token}, {"methods", methods}, {"expires_in", 300}}
              .dump());
    }
  }
  // The lock has ended by here: remember_device takes flows_mutex_ itself and would deadlock
  // inside the block above.
  const std::string device = remember_device(account_id, body);
  auto session = session_for(account_id, email, device);
  session["type"] = "session";
  return FakeReply::json(200, session.dump());
}

// A body with no device object, or with an empty id, leaves the account's earlier device as it
// was. The returned id also goes into the session, which is how launch_ticket can tell two devices
// of one account apart.
std::string AccountFlowsFake::remember_device(const std::string& account_id, const nlohmann::json& body) {
  if (!body.contains("device") || !body["device"].is_object()) return {};
  const std::string id = text_of(body["device"], "id");
  if (id.empty()) return {};
  std::lock_guard lock(flows_mutex_);
  signed_in_devices_[account_id] = id;
  return id;
}

// A wrong code leaves the challenge in place, so the same token can be tried again; the right one
// uses it up. The e-mail is copied out before the erase, which invalidates found.
FakeReply AccountFlowsFake::mfa_verify(const RecordedRequest& request) {
  const auto body = object_body(request);
  std::string account_id;
  std::string email;
  {
    std::lock_guard lock(flows_mutex_);
    auto found = mfa_challenges_.find(text_of(body, "mfa_token"));
    if (found == mfa_challenges_.end()) return refusal(401, "AUTH_MFA_TOKEN_INVALID");
    if (text_of(body, "code") != good_mfa_code) return refusal(401, "AUTH_MFA_CODE_INVALID");
    email = found->second;
    account_id = players_[email].account_id;
    mfa_challenges_.erase(found);
  }
  auto session = session_for(account_id, email);
  return FakeReply::json(200, session.dump());
}

// The new player is unverified and has no second factor, so login answers 403 until email_verify
// has succeeded. The id counts the players already stored: with two of them, the next is "acc-3".
// Being in registered_ makes record_of give the account its assigned name.
FakeReply AccountFlowsFake::register_player(const RecordedRequest& request) {
  const auto body = object_body(request);
  const std::string email = text_of(body, "email");
  std::lock_guard lock(flows_mutex_);
  if (players_.contains(email)) return refusal(409, "AUTH_EMAIL_TAKEN");
  const std::string account_id = "acc-" + std::to_string(players_.size() + 1);
  players_[email] = Player{text_of(body, "password"), account_id, false, {}};
  registered_.insert(account_id);
  return FakeReply::json(201, "{}");
}

// One 400 covers an unknown address, a wrong password and a wrong code. Success marks the player
// verified and signs in at once, keeping the device as login does.
FakeReply AccountFlowsFake::email_verify(const RecordedRequest& request) {
  const auto body = object_body(request);
  std::string account_id;
  {
    std::lock_guard lock(flows_mutex_);
    auto found = players_.find(text_of(body, "email"));
    if (found == players_.end() || found->second.password != text_of(body, "password") ||
        text_of(body, "code") != good_email_code) {
      return refusal(400, "AUTH_EMAIL_CODE_INVALID");
    }
    found->second.verified = true;
    account_id = found->second.account_id;
  }
  const std::string device = remember_device(account_id, body);
  auto session = session_for(account_id, text_of(body, "email"), device);
  return FakeReply::json(200, session.dump());
}

FakeReply AccountFlowsFake::password_forgot(const RecordedRequest& request) {
  const auto body = object_body(request);
  std::lock_guard lock(flows_mutex_);
  char id[37];
  // Makes 36 characters in the 8-4-4-4-12 form, which fill id exactly with the ending null; the
  // first request gets ABCDEF01-0000-4000-8000-000000000001. An address without a player gets an
  // id too, so the reply does not tell whether the account exists.
  std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012zX", 0xABCDEF01u, reset_requests_.size() + 1);
  reset_requests_[id] = text_of(body, "email");
  return FakeReply::json(200, nlohmann::json{{"reset_request_id", id}}.dump());
}

// The request id has to come with the address it was made for. A refusal keeps the request for
// another try; success removes it, even when no player has that address, in which case no password
// changes.
FakeReply AccountFlowsFake::password_reset(const RecordedRequest& request) {
  const auto body = object_body(request);
  std::lock_guard lock(flows_mutex_);
  auto found = reset_requests_.find(text_of(body, "reset_request_id"));
  if (found == reset_requests_.end() || found->second != text_of(body, "email") ||
      text_of(body, "code") != good_email_code) {
    return refusal(400, "AUTH_RESET_CODE_INVALID");
  }
  reset_requests_.erase(found);
  if (auto player = players_.find(text_of(body, "email")); player != players_.end()) {
    player->second.password = text_of(body, "new_password");
  }
  // Only the presence of device_id decides between a 200 with a device token and an empty 204; its
  // value is not read.
  if (!body.contains("device_id")) return FakeReply::json(204, "");
  return FakeReply::json(200, nlohmann::json{{"device_token", random_service_token("qlmd_")}}.dump());
}

FakeReply AccountFlowsFake::reauthenticate(const RecordedRequest& request) {
  auto account = bearer_account(request);
  if (!account) return refusal(401, "AUTH_UNAUTHORIZED");
  const auto body = object_body(request);
  // One proof is enough: the fixed e-mail code, or a password that is not empty. The password is
  // not compared with the player's.
  if (text_of(body, "email_code") != good_email_code && text_of(body, "password").empty()) {
    return refusal(401, "AUTH_REAUTH_FAILED");
  }
  const auto elevated = issue_session(*account)["access_token"];
  return FakeReply::json(200, nlohmann::json{{"access_token", elevated}, {"expires_in", 300}}.dump());
}

FakeReply AccountFlowsFake::captcha_policy(const RecordedRequest&) {
  std::lock_guard lock(flows_mutex_);
  // This is also the answer before the first set_captcha_policy; setting nullopt brings it back.
  if (!captcha_policy_) return refusal(503, "UNAVAILABLE");
  return FakeReply::json(200, captcha_policy_->dump());
}

FakeReply AccountFlowsFake::launch_ticket(const RecordedRequest& request) {
  const auto account = bearer_account(request);
  if (!account) return refusal(401, "AUTH_UNAUTHORIZED");
  const auto body = object_body(request);
  const auto session_device = bearer_device(request);
  std::lock_guard lock(flows_mutex_);
  // Bound to the device the asking session was signed in from (another launcher of the same
  // account has a session of its own), unless a test names another one; a session issued with
  // no device takes the account's last sign-in.
  std::string device = ticket_device_id_;
  // With "d1" set by the test, "d2" in the session and "d3" as the last sign-in, the ticket names
  // d1; without d1 it names d2, and with neither it names d3. If all three are missing, device_id
  // is empty.
  if (device.empty() && session_device) device = *session_device;
  if (const auto found = signed_in_devices_.find(*account);
      device.empty() && found != signed_in_devices_.end()) {
    device = found->second;
  }
  const std::string ticket = random_service_token("qlmt_");
  // Told before the reply goes out, so the receiver knows the ticket by the time a client can
  // present it. The call runs with flows_mutex_ held, so the listener must not call a method of
  // this fake that locks it.
  if (ticket_listener_) ticket_listener_(ticket, *account);
  return FakeReply::json(
      201, nlohmann::json{{"ticket", ticket}, {"device_id", device}, {"purpose", text_of(body, "purpose")}}
               .dump());
}

// An account gets the same token each time, since only the claims vary and no clock or random
// value goes in. The claims are packed as in s256: {"sub":"a"} is 11 bytes or 88 bits, which make
// 14 full characters and a fifteenth from the last four bits.
std::string AccountFlowsFake::service_token_of(const std::string& account_id) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string claims = nlohmann::json{{"sub", account_id}}.dump();
  std::string middle;
  unsigned bits = 0;
  int count = 0;
  // Read as unsigned char, since a negative char would be widened with one bits and spoil those
  // waiting above it.
  for (unsigned char byte : claims) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      middle += alphabet[(bits >> (count - 6)) & 63];
      count -= 6;
    }
  }
  if (count > 0) middle += alphabet[(bits << (6 - count)) & 63];
  return "eyJhbGciOiJFZERTQSJ9." + middle + ".c2ln";
}

void AccountFlowsFake::on_service_token(IssuedListener listener) {
  std::lock_guard lock(flows_mutex_);
  service_token_listener_ = std::move(listener);
}

void AccountFlowsFake::on_launch_ticket(IssuedListener listener) {
  std::lock_guard lock(flows_mutex_);
  ticket_listener_ = std::move(listener);
}

nlohmann::json AccountFlowsFake::record_of(const std::string& account_id) const {
  auto record = account_record(account_id);
  std::lock_guard lock(flows_mutex_);
  // The number in the name is 1000 plus a remainder below 9000, so it has four digits, and
  // std::hash gives the same one for an id throughout a run.
  if (registered_.contains(account_id)) {
    // The service names a new account itself until the player chooses a name.
    record["display_name"] = "Wanderer" + std::to_string(1000 + std::hash<std::string>{}(account_id) % 9000);
    record["display_name_assigned"] = true;
    record["identities"] = nlohmann::json::array();
  }
  return record;
}

FakeReply AccountFlowsFake::service_access_token(const RecordedRequest& request) {
  const auto account = bearer_account(request);
  if (!account) return refusal(401, "AUTH_UNAUTHORIZED");
  const auto body = object_body(request);
  const std::string token = service_token_of(*account);
  IssuedListener listener;
  {
    std::lock_guard lock(flows_mutex_);
    // Copied under the lock and called after it, so the listener may call back into this fake, and
    // on_service_token cannot replace it in the middle of a call.
    listener = service_token_listener_;
  }
  if (listener) listener(token, *account);
  return FakeReply::json(201, nlohmann::json{{"access_token", token},
                                             {"token_type", "Bearer"},
                                             {"expires_in", 300},
                                             {"service", text_of(body, "service")}}
                                  .dump());
}

}  // namespace qlm::fakes
