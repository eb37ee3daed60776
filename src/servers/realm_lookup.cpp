/*
 * Looks up a realm's host key and, once the player agrees, stores it on the server entry.
 * `realm_lookup` asks a directory, checks the answer and caches it; `confirm_realm_host_key` later
 * takes it out, matches it against the server list, prompts and saves. A lookup must therefore
 * come before a confirmation, and the key saved is the one whose fingerprint was shown. The cache
 * is the state both steps share, and its lock is not held while the prompt is open.
 */
#include "servers/realm_lookup.hpp"

#include <sodium.h>

#include <algorithm>

#include "servers/server_address.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_text.hpp"

namespace qlm::servers {
namespace {

struct RealmLookupReply {
  std::string name;
  std::optional<std::string> host_name;
  std::string host_public_key;
  std::optional<std::string> fingerprint;
  bool online = false;
  bool serving = false;
  bool ownership_changed = false;
};

std::unexpected<app::CodedError> fail(std::string_view code) {
  return std::unexpected(app::CodedError{code});
}

// Gives zero when `now` is not later than `then`, and drops fractions: 59.9 s counts as 59, so a
// limit of 60 s would be reached only at a full 60.
std::chrono::seconds whole_age(RealmLookupCache::Clock::time_point then,
                               RealmLookupCache::Clock::time_point now) {
  if (now <= then) return std::chrono::seconds{0};
  return std::chrono::duration_cast<std::chrono::seconds>(now - then);
}

bool directory_realm_name(std::string_view name) {
  return name.size() >= 3 && name.size() <= 24 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
         });
}

}  // namespace
}  // namespace qlm::servers

// Must stand before `read_realm_lookup_reply`, whose `decode_json` call needs this specialization,
// and outside `qlm::servers`, because the template belongs to `qlm::app`.
template <>
struct qlm::app::RecordForm<qlm::servers::RealmLookupReply> {
  using R = qlm::servers::RealmLookupReply;
  static constexpr std::string_view name = "RealmLookup";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      omitted("hostName", &R::host_name),
      field("hostPublicKey", &R::host_public_key),
      omitted("fingerprint", &R::fingerprint),
      field("online", &R::online),
      field("serving", &R::serving),
      defaulted("ownershipChanged", &R::ownership_changed),
  };
};

namespace qlm::servers {

// Fails for every name, so `realm_lookup` given this directory passes the code on and caches
// nothing.
[[nodiscard]] std::expected<RealmLookup, app::CodedError> unavailable_realm_directory(
    std::string_view realm_name, const std::optional<std::string>&) {
  // Formed for when the backend serves realms; nothing is sent in this system.
  [[maybe_unused]] const std::string address =
      official_backend_address() + "/launcher/v1/realms/by-name/" + std::string(realm_name);
  return fail("GRAVEWIND_LAUNCH_UNAVAILABLE");
}

std::string host_key_fingerprint(std::string_view host_public_key) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(host_public_key.data()),
                     host_public_key.size());
  // The 32-byte digest takes 43 unpadded base64 characters, and the length includes a 44th for the
  // NUL that libsodium writes, which the resize below cuts off. With its prefix the result has 50
  // characters.
  std::string out(sodium_base64_encoded_len(sizeof digest, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  out.resize(out.find('\0'));
  return "SHA256:" + out;
}

[[nodiscard]] std::expected<RealmLookup, app::CodedError> checked_realm_lookup(RealmLookup lookup) {
  auto key = validate_host_key(lookup.host_public_key);
  if (!key) return std::unexpected(key.error());
  const std::string derived = host_key_fingerprint(*key);
  // A fingerprint sent by the directory must equal the one derived from the key; an empty one
  // counts as not sent. Either way the derived value is kept.
  if (!lookup.fingerprint.empty() && lookup.fingerprint != derived)
    return fail("CORE_SERVERS_HOST_KEY_REJECTED");
  if (!directory_realm_name(lookup.name)) return fail("CORE_AUTH_INVALID_RESPONSE");
  lookup.host_public_key = std::move(*key);
  lookup.fingerprint = derived;
  if (lookup.host_name) {
    auto cleaned = app::clean_display_text(*lookup.host_name, 40);
    // A name with nothing left after cleaning becomes absent, so the key dialog is not handed an
    // empty host name.
    if (cleaned.empty())
      lookup.host_name.reset();
    else
      lookup.host_name = std::move(cleaned);
  }
  return lookup;
}

[[nodiscard]] std::expected<RealmLookup, app::CodedError> read_realm_lookup_reply(std::string_view body) {
  if (body.size() > kRealmReplyMaxBytes) return fail("CORE_AUTH_INVALID_RESPONSE");
  auto reply = app::decode_json<RealmLookupReply>(body);
  if (!reply) return fail("CORE_AUTH_INVALID_RESPONSE");
  return checked_realm_lookup(RealmLookup{std::move(reply->name), std::move(reply->host_name),
                                          std::move(reply->host_public_key), reply->fingerprint.value_or(""),
                                          reply->online, reply->serving, reply->ownership_changed});
}

RealmLookupCache::RealmLookupCache(Now now) : now_(std::move(now)) {}

void RealmLookupCache::put(const std::string& id, RealmLookup lookup, Clock::time_point now) {
  std::lock_guard guard(lock_);
  // Each insert sweeps out expired entries of all ids, so abandoned lookups do not pile up.
  std::erase_if(lookups_,
                [&](const auto& item) { return whole_age(item.second.made, now) >= kRealmLookupLifetime; });
  lookups_.insert_or_assign(id, Held{std::move(lookup), now});
}

std::expected<RealmLookupCache::Held, app::CodedError> RealmLookupCache::prompt_gate(const std::string& id,
                                                                                     Clock::time_point now) {
  std::lock_guard guard(lock_);
  // The cooldown is shared by all ids and tested before the entry is taken, so a call refused here
  // leaves the lookup in place.
  if (last_decline_ && whole_age(*last_decline_, now) < kRealmPromptCooldown)
    return fail("REALM_PROMPT_COOLDOWN");
  auto it = lookups_.find(id);
  if (it == lookups_.end()) return fail("REALM_LOOKUP_REQUIRED");
  // Removed before the age test and under the lock, so two simultaneous confirmations cannot both
  // get one lookup, and an expired one is dropped as well.
  Held held = std::move(it->second);
  lookups_.erase(it);
  if (whole_age(held.made, now) >= kRealmLookupLifetime) return fail("REALM_LOOKUP_REQUIRED");
  return held;
}

// Keeps the original `made` time, so putting a lookup back does not extend its lifetime.
void RealmLookupCache::restore(const std::string& id, Held held) {
  std::lock_guard guard(lock_);
  lookups_.insert_or_assign(id, std::move(held));
}

void RealmLookupCache::forget(const std::string& id) {
  std::lock_guard guard(lock_);
  lookups_.erase(id);
}

void RealmLookupCache::record_decline(Clock::time_point now) {
  std::lock_guard guard(lock_);
  last_decline_ = now;
}

RealmLookupCache& realm_lookup_cache() {
  static RealmLookupCache cache;
  return cache;
}

[[nodiscard]] std::expected<RealmLookup, app::CodedError> realm_lookup(const std::filesystem::path& data_dir,
                                                                       std::string_view id,
                                                                       RealmLookupCache& cache,
                                                                       const RealmDirectory& directory) {
  const StoredServers list = load_servers_file_in(data_dir);
  const auto* entry = find_entry(list, id);
  if (!entry) return fail("CORE_SERVERS_NOT_IN_LIST");
  if (entry->kind != ServerKind::ashveil_realm) return fail("CORE_SERVERS_HOST_TO_CONFIRM");
  if (!entry->realm_name) return fail("CORE_SERVERS_NO_REALM_NAME");
  auto found = directory(*entry->realm_name, entry->host_public_key);
  if (!found) return std::unexpected(found.error());
  auto lookup = checked_realm_lookup(std::move(*found));
  if (!lookup) return std::unexpected(lookup.error());
  // The clock is read after the directory has answered, so a slow request does not use up the
  // lifetime.
  cache.put(std::string(id), *lookup, cache.now());
  return std::move(*lookup);
}

[[nodiscard]] std::expected<std::optional<std::vector<ServerView>>, app::CodedError> confirm_realm_host_key(
    const std::filesystem::path& data_dir, std::string_view id, RealmLookupCache& cache,
    const HostKeyPrompt& prompt, std::string_view locale, const LocalServerConsent& consent) {
  const std::string key(id);
  // From here the lookup is out of the cache. Only a failed prompt puts it back; every other exit
  // means a new `realm_lookup` is needed before the next attempt.
  auto held = cache.prompt_gate(key, cache.now());
  if (!held) return std::unexpected(held.error());
  const StoredServers list = load_servers_file_in(data_dir);
  const auto* entry = find_entry(list, id);
  if (!entry) return fail("CORE_SERVERS_NOT_IN_LIST");
  if (entry->kind != ServerKind::ashveil_realm) return fail("CORE_SERVERS_HOST_TO_CONFIRM");
  // The entry may name another realm than the one looked up. ASCII case is ignored, so
  // "North-Keep" matches "north-keep".
  if (!entry->realm_name || ascii_lower(*entry->realm_name) != ascii_lower(held->lookup.name)) {
    return fail("REALM_LOOKUP_REQUIRED");
  }
  // The same key is already stored, so this succeeds without a prompt or a write.
  if (entry->host_public_key == held->lookup.host_public_key) {
    return std::optional<std::vector<ServerView>>(list_server_views(data_dir, consent));
  }
  const bool key_changed = entry->host_public_key.has_value();
  const auto texts = app::realm_key_dialog_text(
      locale, *entry->realm_name, app::RealmKeyRecord{held->lookup.host_name, held->lookup.fingerprint},
      key_changed);
  auto answer = prompt(texts);
  // A prompt that failed is not a refusal: the lookup goes back and no cooldown starts.
  if (!answer) {
    cache.restore(key, std::move(*held));
    return std::unexpected(answer.error());
  }
  // A refusal is a success holding an empty optional, which callers must tell apart from an error
  // and from a returned list.
  if (!*answer) {
    cache.record_decline(cache.now());
    return std::optional<std::vector<ServerView>>{};
  }
  if (auto stored = set_realm_host_key_body(data_dir, id, held->lookup.host_public_key); !stored) {
    return std::unexpected(stored.error());
  }
  return std::optional<std::vector<ServerView>>(list_server_views(data_dir, consent));
}

}  // namespace qlm::servers
