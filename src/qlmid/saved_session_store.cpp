#include "qlmid/saved_session_store.hpp"

#include "text/unicode_space.hpp"
#include "platform/url.hpp"

namespace qlm::qlmid {

namespace {

std::string_view prefix(SavedSessionKind kind) {
  switch (kind) {
    case SavedSessionKind::RefreshToken:
      return "qlmid-refresh-token";
    case SavedSessionKind::DeviceId:
      return "qlmid-device-id";
    case SavedSessionKind::DeviceTokens:
      return "qlmid-device-tokens";
  }
  return "qlmid-unknown";
}

AccountError store_error() { return account_error_from_message(client_code::store); }

// The host as the URL holds it, ASCII lower case, ":port" unless it is the scheme's default.
std::optional<std::string> host_and_port(std::string_view base_address) {
  auto url = platform::parse_url(text::trim_unicode_space(base_address));
  if (!url || url->host.empty()) return std::nullopt;
  std::string out;
  for (char c : url->host) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (url->port) out += ":" + std::to_string(*url->port);
  return out;
}

}  // namespace

std::string credential_user_name(SavedSessionKind kind, std::string_view base_address) {
  std::string name(prefix(kind));
  name += '@';
  if (auto host = host_and_port(base_address)) {
    name += *host;
    return name;
  }
  for (char c : base_address) {
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':') {
      name += c;
    }
  }
  return name;
}

CredentialSavedSessionStore::CredentialSavedSessionStore(
    std::string base_address, std::shared_ptr<platform::CredentialStore> credentials)
    : base_address_(std::move(base_address)), credentials_(std::move(credentials)) {}

AccountResult<std::optional<platform::SecretText>> CredentialSavedSessionStore::load(SavedSessionKind kind) {
  if (!credentials_) return std::unexpected(store_error());
  auto loaded = credentials_->load(credential_service_name, credential_user_name(kind, base_address_));
  if (!loaded) return std::unexpected(store_error());
  return std::move(*loaded);
}

AccountResult<void> CredentialSavedSessionStore::save(SavedSessionKind kind,
                                                      const platform::SecretText& text) {
  if (!credentials_) return std::unexpected(store_error());
  if (!credentials_->save(credential_service_name, credential_user_name(kind, base_address_), text)) {
    return std::unexpected(store_error());
  }
  return {};
}

AccountResult<void> CredentialSavedSessionStore::clear(SavedSessionKind kind) {
  if (!credentials_) return std::unexpected(store_error());
  if (!credentials_->remove(credential_service_name, credential_user_name(kind, base_address_))) {
    return std::unexpected(store_error());
  }
  return {};
}

}  // namespace qlm::qlmid
