#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/credential_store.hpp"
#include "qlmid/account_error.hpp"

namespace qlm::qlmid {

inline constexpr std::string_view credential_service_name = "com.quillmor.launcher";

enum class SavedSessionKind { RefreshToken, DeviceId, DeviceTokens };

// The kind's prefix, "@", and the base address's host (lower case, ":port" when not the
// default); for a text that is not a URL, its ASCII letters, digits, "-", "." and ":" in lower case.
std::string credential_user_name(SavedSessionKind kind, std::string_view base_address);

// The three secrets kept between runs. Failures are "CLIENT_STORE"; a missing entry is none.
class SavedSessionStore {
 public:
  virtual ~SavedSessionStore() = default;
  [[nodiscard]] virtual AccountResult<std::optional<platform::SecretText>> load(SavedSessionKind kind) = 0;
  [[nodiscard]] virtual AccountResult<void> save(SavedSessionKind kind, const platform::SecretText& text) = 0;
  [[nodiscard]] virtual AccountResult<void> clear(SavedSessionKind kind) = 0;
};

// Entries of the credential store under service "com.quillmor.launcher", bound to the account
// service they came from through the user name. No cache and no lock of its own.
class CredentialSavedSessionStore final : public SavedSessionStore {
 public:
  CredentialSavedSessionStore(std::string base_address,
                              std::shared_ptr<platform::CredentialStore> credentials);
  [[nodiscard]] AccountResult<std::optional<platform::SecretText>> load(SavedSessionKind kind) override;
  [[nodiscard]] AccountResult<void> save(SavedSessionKind kind, const platform::SecretText& text) override;
  [[nodiscard]] AccountResult<void> clear(SavedSessionKind kind) override;

 private:
  std::string base_address_;
  std::shared_ptr<platform::CredentialStore> credentials_;
};

}  // namespace qlm::qlmid
