#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "qlmid/saved_session_store.hpp"

namespace qlm::qlmid {

struct CachedDeviceId {
  std::string device_id;
  bool persisted = false;  // read from, or just written to, the credential store
};

struct DeviceTokenEntry {
  std::string email;  // normalised
  platform::SecretText token;
};

inline constexpr std::size_t max_device_tokens = 4;
inline constexpr std::size_t max_device_token_list_chars = 1000;

// 36 characters: 8-4-4-4-12 lower-case hexadecimal digits.
bool is_device_id_form(std::string_view text) noexcept;

// A random version-4 UUID, lower case.
std::string new_device_id();

// Loads the stored id; makes and saves a new one when it is missing or malformed. A store that
// cannot be read is left alone and the new id is not persisted. Never fails.
CachedDeviceId load_or_create_device_id(SavedSessionStore& store);

// COMPUTERNAME, else HOSTNAME: control characters dropped, first 64 characters, trimmed.
std::optional<std::string> device_name();

// {"id", "platform": "windows", "name" when there is one}.
nlohmann::json device_record(const CachedDeviceId& device, const std::optional<std::string>& name);

// Unicode white space trimmed, full Unicode lower case.
std::string normalize_email(std::string_view email);

// None when the store cannot be read; unreadable or malformed lists are empty.
std::optional<std::vector<DeviceTokenEntry>> load_device_tokens(SavedSessionStore& store);
bool save_device_tokens(SavedSessionStore& store, const std::vector<DeviceTokenEntry>& list);
bool remember_device_token(SavedSessionStore& store, std::string_view email,
                           const platform::SecretText& token);
void forget_device_token(SavedSessionStore& store, std::string_view email);
std::optional<platform::SecretText> device_token_for_email(SavedSessionStore& store, std::string_view email);
std::optional<platform::SecretText> unique_device_token_match(SavedSessionStore& store,
                                                              std::string_view masked);
bool matches_masked_email(std::string_view masked, std::string_view stored);

}  // namespace qlm::qlmid
