/*
 * Fetches a game's maintenance status over HTTP and answers from memory whenever it can.
 * MaintenanceCache keeps three tables keyed by game and locale: the last good record, the failure
 * backoff, and the time until which the service counts as not serving the game. A fetch consults
 * them in that order, sends at most one request, and books the outcome back. Each table has its
 * own mutex, held for a single operation, so no lock spans the request and two overlapping fetches
 * may both send. The check before play only reads records that earlier fetches left behind.
 */
#include "game_modules/maintenance.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game_modules/content_cache.hpp"
#include "game_modules/module_content_client.hpp"
#include "game_modules/module_http.hpp"
#include "game_modules/text_rules.hpp"
#include "text/unicode_space.hpp"
#include "platform/json_read.hpp"

namespace qlm::game_modules {
namespace {

using platform::json_member;

using nlohmann::json;

// The age below which a record may stand in for a failed fetch and still count in the check before
// play.
constexpr std::chrono::seconds kStaleServed{45};
constexpr std::chrono::seconds kNotServedWindow{120};
constexpr std::chrono::seconds kDefaultMaxAge{15};

MonotonicTime::duration since(MonotonicTime now, MonotonicTime then) {
  // A time taken before another thread stored its record can be earlier than that record's fetch
  // time; the age is then zero instead of negative.
  return now < then ? MonotonicTime::duration::zero() : now - then;
}

std::optional<MaintenanceState> state_named(const json& value) {
  // Needed before get_ref, which throws when the value is not a string.
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text == "none") return MaintenanceState::none;
  if (text == "scheduled") return MaintenanceState::scheduled;
  if (text == "draining") return MaintenanceState::draining;
  if (text == "restarting") return MaintenanceState::restarting;
  return std::nullopt;
}

fw::Json optional_text(const std::optional<std::string>& text) {
  return text ? fw::Json(*text) : fw::Json(nullptr);
}

}  // namespace

std::string_view maintenance_state_word(MaintenanceState state) noexcept {
  switch (state) {
    case MaintenanceState::none:
      return "none";
    case MaintenanceState::scheduled:
      return "scheduled";
    case MaintenanceState::draining:
      return "draining";
    case MaintenanceState::restarting:
      // Leaves the switch for the shared return below, so the function also ends in a value for
      // the compiler.
      break;
  }
  return "restarting";
}

// Returns a copy, so the caller can go on using the entry after the lock is released and the table
// has changed.
std::optional<MaintenanceEntry> MaintenanceCache::record(const MaintenanceKey& key) const {
  std::lock_guard lock(records_mutex_);
  const auto found = records_.find(key);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

void MaintenanceCache::store(const MaintenanceKey& key, MaintenanceEntry entry) {
  std::lock_guard lock(records_mutex_);
  records_.insert_or_assign(key, std::move(entry));
}

void MaintenanceCache::remove(const MaintenanceKey& key) {
  std::lock_guard lock(records_mutex_);
  records_.erase(key);
}

std::optional<MaintenanceBackoff> MaintenanceCache::backoff(const MaintenanceKey& key) const {
  std::lock_guard lock(backoff_mutex_);
  const auto found = backoff_.find(key);
  if (found == backoff_.end()) return std::nullopt;
  return found->second;
}

// Doubles the wait with each failure in a row: 15, 30, 60, then 120 seconds from the fourth on. A
// wait named by the service replaces the doubling but is held to 15 to 120 seconds, so 3 becomes
// 15 and 600 becomes 120. The count rises in both cases, until clear_backoff starts it over.
std::chrono::seconds MaintenanceCache::book_failure(const MaintenanceKey& key,
                                                    std::optional<std::uint64_t> retry_after,
                                                    MonotonicTime now) {
  std::lock_guard lock(backoff_mutex_);
  std::uint32_t failures = 1;
  if (const auto found = backoff_.find(key); found != backoff_.end()) {
    // Stays at the maximum, because wrapping to 0 would make failures - 1 below a huge number and
    // restart the count.
    failures = found->second.failures == UINT32_MAX ? UINT32_MAX : found->second.failures + 1;
  }
  std::uint64_t delay = 0;
  if (retry_after) {
    delay = std::max<std::uint64_t>(*retry_after, 15);
  } else {
    // The shift is limited to 6, which keeps it defined for any count; 15 << 6 is 960, already
    // above the cap applied next.
    delay = 15ULL << std::min<std::uint32_t>(failures - 1, 6);
  }
  const auto wait = std::chrono::seconds(std::min<std::uint64_t>(delay, 120));
  backoff_.insert_or_assign(key, MaintenanceBackoff{now + wait, failures});
  return wait;
}

void MaintenanceCache::clear_backoff(const MaintenanceKey& key) {
  std::lock_guard lock(backoff_mutex_);
  backoff_.erase(key);
}

std::optional<MonotonicTime> MaintenanceCache::not_served_until(const MaintenanceKey& key) const {
  std::lock_guard lock(not_served_mutex_);
  const auto found = not_served_.find(key);
  if (found == not_served_.end()) return std::nullopt;
  return found->second;
}

void MaintenanceCache::set_not_served(const MaintenanceKey& key, MonotonicTime until) {
  std::lock_guard lock(not_served_mutex_);
  not_served_.insert_or_assign(key, until);
}

void MaintenanceCache::clear_not_served(const MaintenanceKey& key) {
  std::lock_guard lock(not_served_mutex_);
  not_served_.erase(key);
}

// Searches the game's records in all locales, since whether play is blocked does not depend on the
// language it was asked in. The newest fetch wins.
std::optional<MaintenanceStatus> MaintenanceCache::latest_recent(std::string_view game,
                                                                 MonotonicTime now) const {
  std::lock_guard lock(records_mutex_);
  const MaintenanceEntry* latest = nullptr;
  for (const auto& [key, entry] : records_) {
    // The age limit here is fixed and ignores the max_age of the entry.
    if (key.first != game || since(now, entry.fetched_at) >= kStaleServed) continue;
    if (!latest || entry.fetched_at > latest->fetched_at) latest = &entry;
  }
  if (!latest) return std::nullopt;
  return latest->record;
}

// Keeps the reason only when same_language accepts the asked locale and the record's, so that the
// player is not shown text in another language.
std::optional<std::string> keep_if_same_text(std::optional<std::string> reason, std::string_view locale,
                                             const std::optional<std::string>& record_locale) {
  if (!reason || !same_language(locale, record_locale)) return std::nullopt;
  return reason;
}

[[nodiscard]] std::expected<MaintenanceStatus, MaintenanceFault> parse_maintenance_status(
    std::string_view body, std::string_view locale) {
  if (body.size() > kMaintenanceBodyLimit) return std::unexpected(MaintenanceFault::too_large);
  const auto parsed = platform::read_json(body);
  if (!parsed) return std::unexpected(MaintenanceFault::not_json);
  const json& root = *parsed;
  if (!root.is_object()) return std::unexpected(MaintenanceFault::invalid);
  const auto state = state_named(json_member(root, "state"));
  const json& blocked = json_member(root, "playBlocked");
  // The state, the flag and a valid serverTime are required, or the whole record is refused;
  // serverTime is only checked and not passed on.
  if (!state || !blocked.is_boolean() || !check_module_timestamp(json_member(root, "serverTime"))) {
    return std::unexpected(MaintenanceFault::invalid);
  }
  MaintenanceStatus out;
  out.state = *state;
  out.play_blocked = blocked.get<bool>();
  // The three planned times are optional: an absent or malformed one becomes none and the record
  // still counts.
  out.starts_at = check_module_timestamp(json_member(root, "startsAt"));
  out.ends_at = check_module_timestamp(json_member(root, "endsAt"));
  out.expected_back_at = check_module_timestamp(json_member(root, "expectedBackAt"));
  const json& record_locale = json_member(root, "locale");
  const auto answer_locale =
      record_locale.is_string() ? std::optional<std::string>(record_locale.get<std::string>()) : std::nullopt;
  // With state "none" a reason in the reply is ignored.
  if (*state != MaintenanceState::none) {
    out.reason = keep_if_same_text(clean_line_text(json_member(root, "reason"), 500), locale, answer_locale);
  }
  return out;
}

// No header or no max-age gives none, which leaves the choice to the caller: a 200 falls back to
// 15 seconds, a 304 keeps the previous age. A value outside 5 to 60 is replaced by 15, not moved
// to the nearest limit, so 60 stays 60 but 3600 becomes 15.
std::optional<std::chrono::seconds> parse_cache_max_age(std::optional<std::string_view> cache_control) {
  if (!cache_control) return std::nullopt;
  const auto seconds = first_max_age(*cache_control);
  if (!seconds) return std::nullopt;
  if (*seconds >= 5 && *seconds <= 60) return std::chrono::seconds(*seconds);
  return kDefaultMaxAge;
}

[[nodiscard]] std::expected<MaintenanceAnswer, MaintenanceUnavailable> fetch_maintenance_status(
    MaintenanceCache& cache, std::string_view news_base, std::string_view game, std::string_view locale,
    MonotonicTime now) {
  const MaintenanceKey key{std::string(game), std::string(locale)};
  // This snapshot serves the whole call: the freshness test, the ETag, the stale fallback and the
  // 304 renewal.
  const auto copy = cache.record(key);
  if (copy && since(now, copy->fetched_at) < copy->max_age)
    return MaintenanceAnswer{ModuleStatus::ok, copy->record, false};
  // Tested before the backoff, so within this window the answer is "not served" rather than a
  // failure.
  if (const auto until = cache.not_served_until(key); until && now < *until) {
    return MaintenanceAnswer{ModuleStatus::not_served, std::nullopt, false};
  }
  auto stale_or_unavailable = [&]() -> std::expected<MaintenanceAnswer, MaintenanceUnavailable> {
    // With a max_age of 15, a copy 20 seconds old is handed out marked stale; from 45 seconds on
    // the fetch reports unavailable.
    if (copy && since(now, copy->fetched_at) < kStaleServed)
      return MaintenanceAnswer{ModuleStatus::ok, copy->record, true};
    return std::unexpected(MaintenanceUnavailable{});
  };
  // While the wait runs no request is made and the failure count does not rise.
  if (const auto backoff = cache.backoff(key); backoff && now < backoff->not_before)
    return stale_or_unavailable();
  // The common exit for failures: it books the backoff first, then falls back to the copy if that
  // is young enough.
  auto failed = [&](std::optional<std::uint64_t> retry_after) {
    cache.book_failure(key, retry_after, now);
    return stale_or_unavailable();
  };

  const auto url = module_read_url(news_base, "/maintenance", {{"locale", std::string(locale)}});
  // Failing to build the URL or get a client is booked like a network failure, so these attempts
  // are spaced out too.
  if (!url) return failed(std::nullopt);
  auto client = module_content_client();
  if (!client) return failed(std::nullopt);
  platform::HttpRequest request;
  request.url = *url;
  request.headers.push_back({"Accept", "application/json"});
  // Sent only when a copy exists, because a 304 carries no record and can only renew what is
  // already held.
  if (copy && copy->etag) request.headers.push_back({"If-None-Match", *copy->etag});
  request.total_timeout = std::chrono::seconds(5);
  // The cap bounds the status read; another reply's head alone decides, whatever its body's size.
  auto sent = send_reading_body_of(**client, request, 200, kMaintenanceBodyLimit);
  if (!sent) return failed(std::nullopt);
  const auto cache_control = printable_header(*sent, "Cache-Control");

  switch (sent->status) {
    case 200: {
      auto record = parse_maintenance_status(sent->body, locale);
      if (!record) return failed(std::nullopt);
      // A good record ends both negative states, so the next failure starts again at 15 seconds.
      cache.clear_backoff(key);
      cache.clear_not_served(key);
      // Stamped with the time the call began, so the request's own duration counts towards the
      // age.
      cache.store(key, {usable_etag(*sent), *record, now,
                        parse_cache_max_age(cache_control).value_or(kDefaultMaxAge)});
      return MaintenanceAnswer{ModuleStatus::ok, std::move(*record), false};
    }
    case 304: {
      // A 304 without a copy has nothing to renew and counts as a failure.
      if (!copy) return failed(std::nullopt);
      cache.clear_backoff(key);
      // Record and ETag carry over unchanged; only the fetch time and the allowed age are new.
      MaintenanceEntry renewed = *copy;
      renewed.fetched_at = now;
      renewed.max_age = parse_cache_max_age(cache_control).value_or(copy->max_age);
      cache.store(key, renewed);
      return MaintenanceAnswer{ModuleStatus::ok, std::move(renewed.record), false};
    }
    case 404:
      // The old record must go, or latest_recent could still block play on it for a game no longer
      // served.
      cache.remove(key);
      cache.set_not_served(key, now + kNotServedWindow);
      return MaintenanceAnswer{ModuleStatus::not_served, std::nullopt, false};
    default: {
      std::optional<std::uint64_t> retry_after;
      if (const auto header = printable_header(*sent, "Retry-After")) {
        // A header that does not parse as whole seconds leaves the wait to the doubling.
        retry_after = parse_decimal_seconds(text::trim_unicode_space(*header));
      }
      return failed(retry_after);
    }
  }
}

std::optional<MaintenanceStatus> maintenance_cache_lookup(const MaintenanceCache& cache,
                                                          std::string_view game, MonotonicTime now) {
  return cache.latest_recent(game, now);
}

// Gives an error code when play must be held back and none when it may go on. It makes no request:
// without a pinned news base, or without a recent record, play is not blocked.
std::optional<std::string> check_maintenance_before_play(std::span<const PinnedBase> bases,
                                                         const MaintenanceCache& cache, std::string_view game,
                                                         MonotonicTime now) {
  if (!find_pinned_base(bases, game, kNewsContract)) return std::nullopt;
  const auto record = maintenance_cache_lookup(cache, game, now);
  // The flag alone decides, not the state: "scheduled" with playBlocked false lets play start.
  if (!record || !record->play_blocked) return std::nullopt;
  return std::string("CORE_GAME_MAINTENANCE");
}

fw::Json maintenance_view_json(const MaintenanceAnswer& answer) {
  fw::Json out = fw::Json::object();
  out["status"] = module_status_word(answer.status);
  if (answer.maintenance) {
    const auto& m = *answer.maintenance;
    fw::Json record = fw::Json::object();
    record["state"] = maintenance_state_word(m.state);
    record["playBlocked"] = m.play_blocked;
    record["startsAt"] = optional_text(m.starts_at);
    record["endsAt"] = optional_text(m.ends_at);
    record["expectedBackAt"] = optional_text(m.expected_back_at);
    record["reason"] = optional_text(m.reason);
    out["maintenance"] = std::move(record);
  } else {
    // Written as an explicit null, so the key is present in both cases.
    out["maintenance"] = nullptr;
  }
  out["stale"] = answer.stale;
  return out;
}

}  // namespace qlm::game_modules
