#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fakes/fake_service.hpp"

namespace qlm::fakes {

// A random token of the account service's shape: the prefix and 43 base64url characters.
std::string random_service_token(const std::string& prefix);

// A stand-in for the account service: accounts, access and refresh tokens with rotation and
// revocation, and the refresh, sign-out and account endpoints. Scripted replies of the base
// (script) take precedence, so a test can make any call fail.
//   POST /v1/auth/refresh     {"refresh_token","device_id"} -> session, or 401 AUTH_REFRESH_INVALID
//   POST /v1/auth/logout      {"refresh_token"}             -> 204, token revoked
//   POST /v1/auth/logout-all  bearer                        -> 204, every token of the account revoked
//   GET  /v1/me               bearer                        -> the account record
// A bad or expired bearer is answered 401 AUTH_UNAUTHORIZED.
class AccountServiceFake : public FakeService {
 public:
  explicit AccountServiceFake(Scheme scheme = Scheme::Https);
  ~AccountServiceFake() override { stop(); }

  // An account record with the given id; its e-mail is id + "@example.test".
  static nlohmann::json account_record(const std::string& account_id);

  // Signs the account in as a sign-in call would: registers fresh tokens and answers the
  // session body (SessionResponse JSON) that the service would send. The session belongs to
  // `device` (the device id the sign-in named), and so do the sessions its refreshes give.
  nlohmann::json issue_session(const std::string& account_id, std::uint64_t expires_in = 3600,
                               bool with_device_token = true, const std::string& device = {});

  // Every access token issued so far stops being accepted.
  void expire_access_tokens();
  // The refresh endpoint waits this long before answering.
  void set_refresh_delay(std::chrono::milliseconds delay);
  // Lifetime given to sessions issued by the refresh endpoint.
  void set_refreshed_expires_in(std::uint64_t seconds);

  [[nodiscard]] bool refresh_token_valid(const std::string& token) const;
  [[nodiscard]] std::size_t valid_refresh_tokens() const;

 protected:
  // The account of a valid bearer token, for the endpoints of derived fakes.
  std::optional<std::string> bearer_account(const RecordedRequest& request) const;
  // The device the session of a valid bearer token was signed in from; none when it named none.
  std::optional<std::string> bearer_device(const RecordedRequest& request) const;
  // The record that sessions and GET /v1/me carry for an account; a derived fake that keeps
  // profiles answers its own. Called with this fake's state lock held: it must not call back.
  [[nodiscard]] virtual nlohmann::json record_of(const std::string& account_id) const {
    return account_record(account_id);
  }

 private:
  FakeReply refresh(const RecordedRequest& request);
  FakeReply logout(const RecordedRequest& request);
  FakeReply logout_all(const RecordedRequest& request);
  FakeReply me(const RecordedRequest& request);
  nlohmann::json issue_locked(const std::string& account_id, std::uint64_t expires_in, bool with_device_token,
                              const std::string& device);

  mutable std::mutex state_mutex_;
  std::map<std::string, std::string> access_tokens_;   // token -> account id
  std::map<std::string, std::string> refresh_tokens_;  // token -> account id
  std::map<std::string, std::string> token_devices_;   // access or refresh token -> device id
  std::chrono::milliseconds refresh_delay_{0};
  std::uint64_t refreshed_expires_in_ = 3600;
};

}  // namespace qlm::fakes
