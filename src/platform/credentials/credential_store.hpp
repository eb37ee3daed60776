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
  [[nodiscard]] virtual std::expected<std::optional<SecretText>, CredentialStoreError> load(
      std::string_view service, std::string_view user) = 0;
  [[nodiscard]] virtual std::expected<void, CredentialStoreError> save(std::string_view service,
                                                                       std::string_view user,
                                                                       const SecretText& secret) = 0;
  [[nodiscard]] virtual std::expected<void, CredentialStoreError> remove(std::string_view service,
                                                                         std::string_view user) = 0;
};

// The operating system's credential store: the desktop's Secret Service (a keyring) through
// libsecret on Linux, the Credential Manager's generic credentials on Windows. When the store
// cannot be reached every operation fails; nothing is ever written to a plain file instead.
std::shared_ptr<CredentialStore> make_system_credential_store();

// Entries held in this process only (tests, and a stand-in where no keyring exists).
std::shared_ptr<CredentialStore> make_memory_store();

}  // namespace qlm::platform
