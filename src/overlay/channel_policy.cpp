#include "overlay/channel_policy.hpp"

#include <limits>

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "game_modules/module_call.hpp"
#include "overlay/channel_record.hpp"
#include "overlay/state_folder.hpp"
#include "qlm-adopted-feed/payload.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kGameId = "gravewind";
constexpr std::string_view kHashDomain = "qlm.overlay.channel";

std::string name_of(feed::ChannelCode channel) { return std::string(feed::channel_name(channel)); }

// now - then, held at the ends of the signed 64-bit range.
std::int64_t saturating_age(std::int64_t now, std::int64_t then) {
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now, then, &age))
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return age;
}

}  // namespace

void PolicyCache::clear() {
  std::lock_guard lock(entry_mutex_);
  entry_.reset();
}

std::optional<PolicyCache::Entry> PolicyCache::entry() const {
  std::lock_guard lock(entry_mutex_);
  return entry_;
}

void PolicyCache::store(Entry entry) {
  std::lock_guard lock(entry_mutex_);
  entry_ = std::move(entry);
}

std::string channel_account_hash(std::string_view account_id) {
  std::string text(kHashDomain);
  text.push_back('\n');
  text.append(account_id);
  return feed::hex_lower(feed::sha256_digest(feed::as_bytes(text))).substr(0, 32);
}

std::int64_t wall_clock_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : seconds;
}

std::optional<feed::ChannelCode> read_channel_record(const std::filesystem::path& state_folder,
                                                     std::string_view account_id, std::int64_t now) {
  auto read = app::read_json_file<ChannelRecord>(app::JsonFileStore(state_folder), kChannelFile);
  if (!read || !*read) return std::nullopt;
  const ChannelRecord& record = **read;
  if (record.account != channel_account_hash(account_id)) return std::nullopt;
  // The age plus 300, as an unsigned number: a record from the future beyond 300 s wraps high.
  const auto shifted = static_cast<std::uint64_t>(saturating_age(now, record.confirmed_at)) + 300u;
  if (shifted > kChannelRecordWindow) return std::nullopt;
  const feed::ChannelCode code = feed::channel_code(record.channel);
  if (code > feed::kChannelDev) return std::nullopt;
  return code;
}

namespace {

feed::ChannelCode fallback(const PolicyLookup& lookup, const std::string& account_id) {
  const auto stored = read_channel_record(lookup.state_folder, account_id, lookup.wall_clock());
  app::launcher_log("policy: failed; using " +
                    (stored ? name_of(*stored) : std::string("stable (nothing confirmed)")));
  return stored.value_or(feed::kChannelStable);
}

}  // namespace

feed::ChannelCode resolve_channel_policy(const PolicyLookup& lookup,
                                         std::chrono::steady_clock::time_point started) {
  const auto binding = lookup.credentials.current_module_credential();
  if (!binding) {
    lookup.cache.clear();
    app::launcher_log("policy: nobody signed in (no module-session binding); stable");
    return feed::kChannelStable;
  }
  const std::string& account_id = binding->account_id;
  auto held = lookup.cache.lock_for_lookup();

  if (auto entry = lookup.cache.entry()) {
    if (entry->account_id != account_id) {
      lookup.cache.clear();
    } else if (started - entry->started < kPolicyCacheLife) {
      app::launcher_log("policy: cache hit, channel=" + name_of(entry->channel));
      return entry->channel;
    }
  }

  auto call = game_modules::call_with_module_credential(
      lookup.credentials, lookup.social_base, kGameId, lookup.request,
      [](PolicyAnswerFailure failure) {
        if (failure != PolicyAnswerFailure::unauthorized) return game_modules::CredentialAsk::nothing;
        app::launcher_log("policy: 401, renewing the session once");
        return game_modules::CredentialAsk::renew;
      },
      game_modules::AccountCheck::none);
  if (!call) {
    app::launcher_log((call.error().during == game_modules::CredentialAsk::nothing
                           ? "policy: no module session credential (code "
                           : "policy: renew failed (code ") +
                      call.error().error.code + ")");
    return fallback(lookup, account_id);
  }
  const PolicyAnswer& answer = call->answer;
  if (!answer && call->replaced == game_modules::CredentialAsk::renew) {
    app::launcher_log(std::string("policy: failed again after renew (") +
                      (answer.error() == PolicyAnswerFailure::unauthorized
                           ? "401"
                           : "other; the reason is on the line before") +
                      ")");
    return fallback(lookup, account_id);
  }
  if (!answer) {
    app::launcher_log("policy: failed (other; the reason is on the line before)");
    return fallback(lookup, account_id);
  }

  const feed::ChannelCode channel = *answer;
  ChannelRecord record;
  record.account = channel_account_hash(account_id);
  record.channel = name_of(channel);
  record.confirmed_at = lookup.wall_clock();
  if (app::write_json_file(app::JsonFileStore(lookup.state_folder), kChannelFile, record)) {
    app::launcher_log("policy: channel=" + record.channel + " confirmed and stored");
  } else {
    app::launcher_log("policy: channel=" + record.channel + " read but the state file could not be written");
  }
  lookup.cache.store({account_id, started, channel});
  return channel;
}

std::optional<game_modules::ModuleCredential> feed_bearer(feed::ChannelCode channel,
                                                          game_modules::ModuleCredentialSource& credentials,
                                                          std::string_view social_base) {
  if (channel != feed::kChannelBeta && channel != feed::kChannelDev) return std::nullopt;
  auto credential = credentials.obtain_module_credential(social_base, kGameId);
  if (!credential) {
    app::launcher_log("sources: no bearer for the " + name_of(channel) + " feed (code " +
                      credential.error().code + ")");
    return std::nullopt;
  }
  return std::move(*credential);
}

}  // namespace qlm::overlay
