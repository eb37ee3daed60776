#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/secret_text.hpp"

namespace qlm::platform {

// Why the store refused an operation. The message never holds the secret.
struct CredentialStoreError {
  std::string message;
};

// Entries of the operating system's credential store, addressed by service name and user name,
// each holding one text secret. A missing entry is not a failure: `load` answers none and
// `remove` succeeds.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::expected<std::optional<SecretText>, CredentialStoreError> load(std::string_view service,
                                                                              std::string_view user) = 0;
  virtual std::expected<void, CredentialStoreError> save(std::string_view service, std::string_view user,
                                                         const SecretText& secret) = 0;
  virtual std::expected<void, CredentialStoreError> remove(std::string_view service,
                                                           std::string_view user) = 0;
};

// The desktop's Secret Service (a keyring) through libsecret. When no Secret Service is
// reachable every operation fails; nothing is ever written to a plain file instead.
std::shared_ptr<CredentialStore> make_secret_service_store();

// Entries held in this process only (tests, and a stand-in where no keyring exists).
std::shared_ptr<CredentialStore> make_memory_store();

}  // namespace qlm::platform
