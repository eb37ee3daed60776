/*
 * Answers the refresh, sign-out and account endpoints from maps in memory that tie each live token
 * to its account. Sessions come from issue_locked, whether a test asks through issue_session or a
 * client refreshes, and each call adds one access and one refresh token. The bearer helpers read
 * the access tokens back for the endpoints. All maps and settings share state_mutex_, which is not
 * recursive, so a method that holds it must not call one that takes it.
 */
#include "fakes/account_service.hpp"

#include <random>
#include <thread>

namespace qlm::fakes {

namespace {

FakeReply error_reply(int status, const std::string& code) {
  return FakeReply::json(status, nlohmann::json{{"code", code}}.dump());
}

// Parses without exceptions: an empty, malformed or non-object body gives nullopt, so handlers can
// answer 400 and otherwise look up keys freely.
std::optional<nlohmann::json> body_of(const RecordedRequest& request) {
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

// Each character carries 6 bits, so 43 of them match the length of 32 bytes in unpadded base64url;
// "acc_" gives a token of 47 characters. The engine is per thread, so concurrent calls need no
// lock.
std::string random_service_token(const std::string& prefix) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // Both bounds are included: 63 is the last character, and 64 would pick the terminating NUL.
  std::uniform_int_distribution<int> pick(0, 63);
  std::string token = prefix;
  for (int i = 0; i < 43; ++i) token += alphabet[pick(engine)];
  return token;
}

AccountServiceFake::AccountServiceFake(Scheme scheme) : FakeService(scheme) {
  on("POST", "/v1/auth/refresh", [this](const RecordedRequest& r) { return refresh(r); });
  on("POST", "/v1/auth/logout", [this](const RecordedRequest& r) { return logout(r); });
  on("POST", "/v1/auth/logout-all", [this](const RecordedRequest& r) { return logout_all(r); });
  on("GET", "/v1/me", [this](const RecordedRequest& r) { return me(r); });
}

// Built from the id alone, so an id never seen before gets a record too: "p1" is shown as "Player
// p1".
nlohmann::json AccountServiceFake::account_record(const std::string& account_id) {
  return nlohmann::json{{"account_id", account_id},
                        {"email", account_id + "@example.test"},
                        {"email_verified", true},
                        {"email_verified_via", "email_code"},
                        {"display_name", "Player " + account_id},
                        {"display_name_assigned", false},
                        {"display_name_change_available_at", nullptr},
                        {"locale", "en"},
                        {"status", "active"},
                        {"mfa_enabled", false},
                        {"has_password", true},
                        {"pending_email", nullptr},
                        {"identities", {"google"}},
                        {"created_at", "2026-01-01T00:00:00Z"}};
}

// The caller must hold state_mutex_, which stays held through the virtual record_of. An empty
// device leaves the tokens out of token_devices_.
nlohmann::json AccountServiceFake::issue_locked(const std::string& account_id, std::uint64_t expires_in,
                                                bool with_device_token, const std::string& device) {
  const std::string access = random_service_token("acc_");
  const std::string refresh_token = random_service_token("qlmr_");
  access_tokens_[access] = account_id;
  refresh_tokens_[refresh_token] = account_id;
  if (!device.empty()) {
    token_devices_[access] = device;
    token_devices_[refresh_token] = device;
  }
  nlohmann::json session{{"access_token", access},
                         {"expires_in", expires_in},
                         {"refresh_token", refresh_token},
                         {"account", record_of(account_id)},
                         {"restrictions", nlohmann::json::array()}};
  // The key is present either way, with null when no device token is given.
  session["device_token"] = with_device_token ? nlohmann::json(random_service_token("qlmd_")) : nullptr;
  return session;
}

nlohmann::json AccountServiceFake::issue_session(const std::string& account_id, std::uint64_t expires_in,
                                                 bool with_device_token, const std::string& device) {
  std::lock_guard lock(state_mutex_);
  return issue_locked(account_id, expires_in, with_device_token, device);
}

// Refresh tokens stay valid, so a client can recover from the 401 by refreshing.
void AccountServiceFake::expire_access_tokens() {
  std::lock_guard lock(state_mutex_);
  access_tokens_.clear();
}

void AccountServiceFake::set_refresh_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(state_mutex_);
  refresh_delay_ = delay;
}

void AccountServiceFake::set_refreshed_expires_in(std::uint64_t seconds) {
  std::lock_guard lock(state_mutex_);
  refreshed_expires_in_ = seconds;
}

bool AccountServiceFake::refresh_token_valid(const std::string& token) const {
  std::lock_guard lock(state_mutex_);
  return refresh_tokens_.contains(token);
}

std::size_t AccountServiceFake::valid_refresh_tokens() const {
  std::lock_guard lock(state_mutex_);
  return refresh_tokens_.size();
}

// Takes the state lock itself, so callers must not hold it. The scheme is matched with its case
// and its one space, 7 characters in all, and the rest is the token.
std::optional<std::string> AccountServiceFake::bearer_account(const RecordedRequest& request) const {
  const auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  std::lock_guard lock(state_mutex_);
  auto found = access_tokens_.find(header->substr(7));
  if (found == access_tokens_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> AccountServiceFake::bearer_device(const RecordedRequest& request) const {
  const auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  std::lock_guard lock(state_mutex_);
  const std::string token = header->substr(7);
  // token_devices_ also holds refresh tokens and keeps entries of expired access tokens, so the
  // token must first prove to be a live access token.
  if (!access_tokens_.contains(token)) return std::nullopt;
  auto found = token_devices_.find(token);
  if (found == token_devices_.end()) return std::nullopt;
  return found->second;
}

// Spends the refresh token and issues a new session for the same account and device. The request
// must carry a device_id, but the device passed on is the one stored with the old token.
FakeReply AccountServiceFake::refresh(const RecordedRequest& request) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(state_mutex_);
    delay = refresh_delay_;
  }
  // Sleeps on a copy of the delay with the lock released, so other endpoints keep answering
  // meanwhile.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  auto body = body_of(request);
  if (!body || !body->contains("refresh_token") || !(*body)["refresh_token"].is_string() ||
      !body->contains("device_id")) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  // Held from the lookup to the new tokens, so of two concurrent refreshes with one token the
  // first gets a session and the second 401.
  std::lock_guard lock(state_mutex_);
  auto found = refresh_tokens_.find((*body)["refresh_token"].get<std::string>());
  if (found == refresh_tokens_.end()) return error_reply(401, "AUTH_REFRESH_INVALID");
  // Copied before the erase, which invalidates the iterator.
  const std::string account_id = found->second;
  refresh_tokens_.erase(found);  // rotation: the old token is spent
  std::string device;
  if (auto d = token_devices_.find((*body)["refresh_token"].get<std::string>()); d != token_devices_.end()) {
    device = d->second;
    token_devices_.erase(d);
  }
  return FakeReply::json(200, issue_locked(account_id, refreshed_expires_in_, false, device).dump());
}

FakeReply AccountServiceFake::logout(const RecordedRequest& request) {
  auto body = body_of(request);
  if (!body || !body->contains("refresh_token") || !(*body)["refresh_token"].is_string()) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  std::lock_guard lock(state_mutex_);
  // Erasing an unknown or spent token does nothing, so signing out twice answers 204 both times.
  // The session's access token is left as it is.
  refresh_tokens_.erase((*body)["refresh_token"].get<std::string>());
  return FakeReply::json(204, "");
}

FakeReply AccountServiceFake::logout_all(const RecordedRequest& request) {
  auto account = bearer_account(request);
  if (!account) return error_reply(401, "AUTH_UNAUTHORIZED");
  // Locked only now, because bearer_account has taken and released the same mutex.
  std::lock_guard lock(state_mutex_);
  std::erase_if(refresh_tokens_, [&](const auto& entry) { return entry.second == *account; });
  // This includes the token that made the request, so repeating the call with it gives 401.
  std::erase_if(access_tokens_, [&](const auto& entry) { return entry.second == *account; });
  return FakeReply::json(204, "");
}

FakeReply AccountServiceFake::me(const RecordedRequest& request) {
  auto account = bearer_account(request);
  if (!account) return error_reply(401, "AUTH_UNAUTHORIZED");
  // Unlike in issue_locked, record_of runs here without the state lock, so an override that reads
  // changing data needs a lock of its own.
  return FakeReply::json(200, record_of(*account).dump());
}

}  // namespace qlm::fakes
