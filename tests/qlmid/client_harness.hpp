#pragma once

#include <atomic>
#include <memory>

#include "fakes/account_service.hpp"
#include "fakes/test_certificates.hpp"
#include "platform/credentials/credential_store.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::qlmid::testing {

// A credential store whose operations can be made to fail, over the in-memory one.
class FaultyCredentialStore final : public platform::CredentialStore {
 public:
  std::shared_ptr<platform::CredentialStore> inner = platform::make_memory_store();
  std::atomic<bool> fail_load{false};
  std::atomic<bool> fail_save{false};
  std::atomic<bool> fail_remove{false};
  std::atomic<int> saves{0};

  std::expected<std::optional<platform::SecretText>, platform::CredentialStoreError> load(
      std::string_view service, std::string_view user) override {
    if (fail_load) return std::unexpected(platform::CredentialStoreError{"injected load failure"});
    return inner->load(service, user);
  }
  std::expected<void, platform::CredentialStoreError> save(std::string_view service, std::string_view user,
                                                           const platform::SecretText& secret) override {
    ++saves;
    if (fail_save) return std::unexpected(platform::CredentialStoreError{"injected save failure"});
    return inner->save(service, user, secret);
  }
  std::expected<void, platform::CredentialStoreError> remove(std::string_view service,
                                                             std::string_view user) override {
    if (fail_remove) return std::unexpected(platform::CredentialStoreError{"injected remove failure"});
    return inner->remove(service, user);
  }
};

inline platform::HttpClientOptions test_http_options() {
  platform::HttpClientOptions options;
  options.user_agent = std::string(launcher_user_agent);
  // The launcher's own connect budget. It covers the TLS handshake too, and a hundred callers
  // opening their connections at once cost a hundred full handshakes: in the sanitizer build
  // these took 0.75 s (median) to 1.5 s on an idle machine and over 3.5 s beside other tests,
  // so a budget of 2 s failed callers that the launcher itself would have served.
  options.connect_timeout = std::chrono::seconds(10);
  options.read_timeout = std::chrono::seconds(5);
  options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  return options;
}

// One "run" of the launcher: a client over the fake and the given credential store.
inline std::shared_ptr<AccountClient> make_client(const std::string& base,
                                                  std::shared_ptr<platform::CredentialStore> credentials) {
  auto http = build_launcher_http_client(base, test_http_options());
  std::shared_ptr<AccountTransport> transport;
  if (http) {
    transport = std::make_shared<HttpAccountTransport>(std::move(*http));
  }
  return std::make_shared<AccountClient>(
      base, transport, std::make_shared<CredentialSavedSessionStore>(base, std::move(credentials)));
}

inline SessionResponse session_from(const nlohmann::json& body) {
  auto decoded = decode_session_response(AccountResponse{200, std::nullopt, body.dump()});
  if (!decoded) throw std::runtime_error("fake issued an undecodable session");
  return std::move(*decoded);
}

struct ClientHarness {
  std::unique_ptr<fakes::AccountServiceFake> fake = std::make_unique<fakes::AccountServiceFake>();
  std::string base = fake->base_url();
  std::shared_ptr<FaultyCredentialStore> credentials = std::make_shared<FaultyCredentialStore>();
  std::shared_ptr<AccountClient> client = make_client(base, credentials);

  AccountResult<AccountView> sign_in(const std::string& account_id, std::uint64_t expires_in = 3600) {
    return client->adopt_new_session(session_from(fake->issue_session(account_id, expires_in)));
  }
  std::shared_ptr<AccountClient> restart() { return client = make_client(base, credentials); }
  std::optional<std::string> saved(SavedSessionKind kind) {
    auto loaded = credentials->inner->load(credential_service_name, credential_user_name(kind, base));
    if (!loaded || !*loaded) return std::nullopt;
    return std::string((*loaded)->reveal());
  }
};

}  // namespace qlm::qlmid::testing
