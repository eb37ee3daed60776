#include "qlmid/device_identity.hpp"

#include <sodium.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>

#include "text/utf8.hpp"
#include "platform/environment.hpp"
#include "text/unicode_space.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/token_shape.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

namespace {

// One entry of the stored device-token list as written.
struct StoredDeviceToken {
  std::string email;
  platform::SecretText token;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::StoredDeviceToken> {
  using T = qlm::qlmid::StoredDeviceToken;
  static constexpr std::string_view name = "StoredDeviceToken";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("email", &T::email), field("token", &T::token)};
};

namespace qlm::qlmid {

namespace {

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool is_valid_utf8(std::string_view text) { return text::utf8::count(text) != SIZE_MAX; }

std::string list_json(const std::vector<DeviceTokenEntry>& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& entry : list) {
    nlohmann::ordered_json item;
    item["email"] = entry.email;
    item["token"] = std::string(entry.token.reveal());
    array.push_back(std::move(item));
  }
  std::string text = array.dump();
  for (auto& item : array) {
    wipe_text(item["token"].get_ref<std::string&>());
  }
  return text;
}

bool is_device_token(std::string_view token) { return is_prefixed_token(token, token_prefix::device); }

}  // namespace

bool is_device_id_form(std::string_view text) noexcept {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string new_device_id() {
  if (sodium_init() < 0) {
    std::abort();  // no secure random source: nothing safe to fall back to
  }
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += hex[bytes[i] >> 4];
    id += hex[bytes[i] & 0x0F];
  }
  return id;
}

CachedDeviceId load_or_create_device_id(SavedSessionStore& store) {
  auto loaded = store.load(SavedSessionKind::DeviceId);
  if (loaded && *loaded && is_device_id_form((*loaded)->reveal())) {
    return CachedDeviceId{std::string((*loaded)->reveal()), true};
  }
  CachedDeviceId made{new_device_id(), false};
  if (loaded) {
    made.persisted = store.save(SavedSessionKind::DeviceId, platform::SecretText(made.device_id)).has_value();
  }
  return made;
}

std::optional<std::string> device_name() {
  std::optional<std::string> value = platform::env_var("COMPUTERNAME");
  if (!value || !is_valid_utf8(*value)) {
    value = platform::env_var("HOSTNAME");
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
  }
  const icu::UnicodeString text = from_utf8(*value);
  icu::UnicodeString kept;
  int32_t count = 0;
  for (int32_t i = 0; i < text.length() && count < 64;) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) == U_CONTROL_CHAR) continue;
    kept.append(c);
    ++count;
  }
  std::string name(text::trim_unicode_space(to_utf8(kept)));
  if (name.empty()) return std::nullopt;
  return name;
}

nlohmann::json device_record(const CachedDeviceId& device, const std::optional<std::string>& name) {
  nlohmann::json record{{"id", device.device_id}, {"platform", "windows"}};
  if (name) record["name"] = *name;
  return record;
}

std::string normalize_email(std::string_view email) {
  icu::UnicodeString text = from_utf8(text::trim_unicode_space(email));
  text.toLower(icu::Locale::getRoot());
  return to_utf8(text);
}

std::optional<std::vector<DeviceTokenEntry>> load_device_tokens(SavedSessionStore& store) {
  auto loaded = store.load(SavedSessionKind::DeviceTokens);
  if (!loaded) return std::nullopt;
  std::vector<DeviceTokenEntry> list;
  if (!*loaded) return list;
  // An unreadable list counts as empty; entries of the wrong shape are skipped.
  auto stored = decode_reply_body<std::vector<StoredDeviceToken>>((*loaded)->reveal());
  if (!stored) return list;
  for (auto& item : *stored) {
    if (!is_device_token(item.token.reveal())) continue;
    list.push_back({std::move(item.email), std::move(item.token)});
  }
  return list;
}

bool save_device_tokens(SavedSessionStore& store, const std::vector<DeviceTokenEntry>& list) {
  if (list.empty()) return store.clear(SavedSessionKind::DeviceTokens).has_value();
  platform::SecretText text(list_json(list));
  return store.save(SavedSessionKind::DeviceTokens, text).has_value();
}

bool remember_device_token(SavedSessionStore& store, std::string_view email,
                           const platform::SecretText& token) {
  const std::string address = normalize_email(email);
  if (address.empty() || !is_device_token(token.reveal())) return false;
  auto list = load_device_tokens(store);
  if (!list) return false;
  std::erase_if(*list, [&](const DeviceTokenEntry& entry) { return entry.email == address; });
  list->insert(list->begin(), DeviceTokenEntry{address, token});
  if (list->size() > max_device_tokens) list->resize(max_device_tokens);
  while (list->size() > 1) {
    std::string text = list_json(*list);
    const bool too_long = text::utf8::count(text) > max_device_token_list_chars;
    wipe_text(text);
    if (!too_long) break;
    list->pop_back();
  }
  return save_device_tokens(store, *list);
}

void forget_device_token(SavedSessionStore& store, std::string_view email) {
  const std::string address = normalize_email(email);
  auto list = load_device_tokens(store);
  if (!list) return;
  const std::size_t before = list->size();
  std::erase_if(*list, [&](const DeviceTokenEntry& entry) { return entry.email == address; });
  if (list->size() != before) save_device_tokens(store, *list);
}

std::optional<platform::SecretText> device_token_for_email(SavedSessionStore& store, std::string_view email) {
  const std::string address = normalize_email(email);
  if (address.empty()) return std::nullopt;
  auto list = load_device_tokens(store);
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    if (entry.email == address) return entry.token;
  }
  return std::nullopt;
}

std::optional<platform::SecretText> unique_device_token_match(SavedSessionStore& store,
                                                              std::string_view masked) {
  auto list = load_device_tokens(store);
  if (!list) return std::nullopt;
  const DeviceTokenEntry* match = nullptr;
  for (const auto& entry : *list) {
    if (matches_masked_email(masked, entry.email)) {
      if (match != nullptr) return std::nullopt;
      match = &entry;
    }
  }
  if (match == nullptr) return std::nullopt;
  return match->token;
}

bool matches_masked_email(std::string_view masked_text, std::string_view stored_text) {
  const icu::UnicodeString masked = from_utf8(text::trim_unicode_space(masked_text));
  const icu::UnicodeString stored = from_utf8(stored_text);
  const int32_t masked_at = masked.lastIndexOf(u'@');
  const int32_t stored_at = stored.lastIndexOf(u'@');
  if (masked_at < 0 || stored_at < 0) return false;
  const icu::UnicodeString masked_local(masked, 0, masked_at);
  const icu::UnicodeString stored_local(stored, 0, stored_at);
  if (masked_local.isEmpty() || stored_local.isEmpty()) return false;
  auto first_lowered = [](const icu::UnicodeString& local) {
    icu::UnicodeString first(local.char32At(0));
    first.toLower(icu::Locale::getRoot());
    return first;
  };
  if (first_lowered(masked_local) != first_lowered(stored_local)) return false;
  icu::UnicodeString masked_domain(masked, masked_at + 1);
  icu::UnicodeString stored_domain(stored, stored_at + 1);
  masked_domain.toLower(icu::Locale::getRoot());
  stored_domain.toLower(icu::Locale::getRoot());
  if (masked_domain != stored_domain) return false;
  for (int32_t i = U16_LENGTH(masked_local.char32At(0)); i < masked_local.length();) {
    const UChar32 c = masked_local.char32At(i);
    i += U16_LENGTH(c);
    const bool numeric = (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric || c == '@') return false;
  }
  return true;
}

}  // namespace qlm::qlmid
