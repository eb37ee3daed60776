#pragma once
// Realm lookup and host-key confirmation: the directory's answer for a realm entry, kept for
// 300 s in a process-wide cache so that a confirmation acts on exactly the lookup the interface
// showed; the native prompt that asks the player to trust the host (held back for 5 s after a
// decline); storing the confirmed key on the entry.
//
// The network's game backend does not serve the launcher yet: the directory step forms its
// address and answers GRAVEWIND_LAUNCH_UNAVAILABLE without sending anything.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "app/dialog_texts.hpp"
#include "app/native_prompts.hpp"
#include "app/record_codec.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::servers {

inline constexpr std::chrono::seconds kRealmLookupLifetime{300};
inline constexpr std::chrono::seconds kRealmPromptCooldown{5};
inline constexpr std::size_t kRealmReplyMaxBytes = 16'384;

struct RealmLookup {
  std::string name;
  std::optional<std::string> host_name;
  std::string host_public_key;  // what is stored on the entry when the player accepts
  std::string fingerprint;      // what the prompt shows: derived here from host_public_key
  bool online = false;
  bool serving = false;
  bool ownership_changed = false;
};

// The directory step: the realm name and the entry's stored host key (or none) in, a lookup or a
// coded error out. It never touches the cache.
using RealmDirectory = std::function<std::expected<RealmLookup, app::CodedError>(
    std::string_view realm_name, const std::optional<std::string>& stored_key)>;

// The step of this system: GRAVEWIND_LAUNCH_UNAVAILABLE for every realm.
[[nodiscard]] std::expected<RealmLookup, app::CodedError> unavailable_realm_directory(
    std::string_view realm_name, const std::optional<std::string>& stored_key);

// "SHA256:" and the unpadded base64 of the SHA-256 of the key text.
std::string host_key_fingerprint(std::string_view host_public_key);

// What every directory answer passes before it is cached or shown: the key by the host-key rule,
// the fingerprint derived from that key (a different one given by the directory refuses the
// answer: CORE_SERVERS_HOST_KEY_REJECTED), the realm name 3 to 24 of A-Z, a-z, 0-9 and "-"
// (CORE_AUTH_INVALID_RESPONSE), the host's name cleaned for display and cut to 40 characters.
[[nodiscard]] std::expected<RealmLookup, app::CodedError> checked_realm_lookup(RealmLookup lookup);

// A directory reply body (at most 16 KiB): name, hostName (optional), hostPublicKey,
// fingerprint (optional), online, serving, ownershipChanged (default false), then checked as
// above. CORE_AUTH_INVALID_RESPONSE for a body that is not that record.
[[nodiscard]] std::expected<RealmLookup, app::CodedError> read_realm_lookup_reply(std::string_view body);

class RealmLookupCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  struct Held {
    RealmLookup lookup;
    Clock::time_point made;
  };

  explicit RealmLookupCache(Now now = &Clock::now);
  Clock::time_point now() const { return now_(); }

  // Drops every expired lookup, then keeps this one under `id`.
  void put(const std::string& id, RealmLookup lookup, Clock::time_point now);
  // Takes the lookup of `id` out for a prompt: REALM_PROMPT_COOLDOWN within 5 s of a decline,
  // REALM_LOOKUP_REQUIRED when none is held or it has expired.
  [[nodiscard]] std::expected<Held, app::CodedError> prompt_gate(const std::string& id,
                                                                 Clock::time_point now);
  // Puts a taken lookup back with the time it was made (the prompt could not be shown).
  void restore(const std::string& id, Held held);
  void forget(const std::string& id);
  void record_decline(Clock::time_point now);

 private:
  Now now_;
  std::mutex lock_;
  std::map<std::string, Held> lookups_;
  std::optional<Clock::time_point> last_decline_;
};

RealmLookupCache& realm_lookup_cache();

// The realm_lookup command's work.
[[nodiscard]] std::expected<RealmLookup, app::CodedError> realm_lookup(const std::filesystem::path& data_dir,
                                                                       std::string_view id,
                                                                       RealmLookupCache& cache,
                                                                       const RealmDirectory& directory);

// Shows the host-key prompt when the process's prompt slot is free: accepted (true), declined
// (false), or a code such as CORE_REALM_PROMPT_BUSY.
using HostKeyPrompt = std::function<app::PromptResult(const app::DialogTexts&)>;

// The set_realm_host_key command's work: the list view, or none when the player declined.
[[nodiscard]] std::expected<std::optional<std::vector<ServerView>>, app::CodedError> confirm_realm_host_key(
    const std::filesystem::path& data_dir, std::string_view id, RealmLookupCache& cache,
    const HostKeyPrompt& prompt, std::string_view locale, const LocalServerConsent& consent);

}  // namespace qlm::servers

template <>
struct qlm::app::RecordForm<qlm::servers::RealmLookup> {
  using R = qlm::servers::RealmLookup;
  static constexpr std::string_view name = "RealmLookup";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("hostName", &R::host_name),
      field("hostPublicKey", &R::host_public_key),
      field("fingerprint", &R::fingerprint),
      field("online", &R::online),
      field("serving", &R::serving),
      field("ownershipChanged", &R::ownership_changed),
  };
};
