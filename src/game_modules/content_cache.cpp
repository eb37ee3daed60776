/*
 * Answers a module's content reads from memory where possible and over HTTP otherwise. A read
 * tries a fresh copy, then an open failure window, then claims the key, and only then sends a
 * request; the reply updates the copies and windows that later reads see. When fetching is not
 * possible, an expired copy is returned marked stale, or ContentUnavailable if there is none.
 * Copies, failures and claimed keys each have their own lock, held only inside a single cache
 * method and so never during a request.
 */
#include "game_modules/content_cache.hpp"

#include <algorithm>

#include "game_modules/module_content_client.hpp"
#include "game_modules/module_http.hpp"
#include "game_modules/text_rules.hpp"
#include "text/unicode_space.hpp"

namespace qlm::game_modules {
namespace {

bool fresh(const ContentEntry& entry, MonotonicTime now) {
  // A copy stored with a later time than this reader's counts as age zero instead of giving a
  // negative age. The limit is exclusive: with a max age of 60 s, a copy exactly 60 s old is no
  // longer fresh.
  return (now < entry.fetched_at ? MonotonicTime::duration::zero() : now - entry.fetched_at) < entry.max_age;
}

[[nodiscard]] std::expected<ModuleAnswer, ContentUnavailable> stale_or_unavailable(
    const std::optional<ContentEntry>& copy) {
  if (!copy) return std::unexpected(ContentUnavailable{});
  return ModuleAnswer{ModuleStatus::ok, true, copy->content};
}

void record_content_failure(ModuleContentCache& cache, const ContentKey& key, std::uint64_t seconds,
                            bool not_served, MonotonicTime now) {
  // Keeps the pause between 30 s and 5 min: 10 becomes 30, 120 stays, 1000 becomes 300.
  const auto window = std::chrono::seconds(std::clamp<std::uint64_t>(seconds, 30, 300));
  cache.record_failure(key, {now + window, not_served});
}

// Gives up the claim on every way out of the read; otherwise the key would never be fetched again.
// It holds references, so the cache and key must outlive it.
struct InFlight {
  ModuleContentCache& cache;
  const ContentKey& key;
  ~InFlight() { cache.end_fetch(key); }
};

}  // namespace

std::optional<ContentEntry> ModuleContentCache::entry(const ContentKey& key) const {
  std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void ModuleContentCache::store(const ContentKey& key, ContentEntry entry) {
  std::lock_guard lock(entries_mutex_);
  entries_.insert_or_assign(key, std::move(entry));
}

void ModuleContentCache::remove(const ContentKey& key) {
  std::lock_guard lock(entries_mutex_);
  entries_.erase(key);
}

std::optional<ContentFailure> ModuleContentCache::failure(const ContentKey& key) const {
  std::lock_guard lock(failures_mutex_);
  const auto found = failures_.find(key);
  if (found == failures_.end()) return std::nullopt;
  return found->second;
}

void ModuleContentCache::record_failure(const ContentKey& key, ContentFailure failure) {
  std::lock_guard lock(failures_mutex_);
  failures_.insert_or_assign(key, failure);
}

void ModuleContentCache::clear_failure(const ContentKey& key) {
  std::lock_guard lock(failures_mutex_);
  failures_.erase(key);
}

bool ModuleContentCache::begin_fetch(const ContentKey& key) {
  std::lock_guard lock(in_flight_mutex_);
  // True only for the caller that put the key in; others find it present and must not call
  // end_fetch.
  return in_flight_.insert(key).second;
}

void ModuleContentCache::end_fetch(const ContentKey& key) {
  std::lock_guard lock(in_flight_mutex_);
  in_flight_.erase(key);
}

// Searches the game's copies across all operations and locales, expired ones included, since stale
// content can still be on show. The URL must match exactly.
bool ModuleContentCache::link_served(std::string_view game, std::string_view url) const {
  std::lock_guard lock(entries_mutex_);
  for (const auto& [key, entry] : entries_) {
    if (key.game != game) continue;
    if (std::ranges::find(entry.links, url) != entry.links.end()) return true;
  }
  return false;
}

std::optional<std::uint64_t> first_max_age(std::string_view cache_control) {
  std::size_t start = 0;
  while (start <= cache_control.size()) {
    // With no further comma, find gives npos and min turns it into the end of the text.
    const auto stop = std::min(cache_control.find(',', start), cache_control.size());
    auto directive = text::trim_unicode_space(cache_control.substr(start, stop - start));
    if (directive.starts_with("max-age=")) {
      auto value = directive.substr(8);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      // A value that does not parse is passed over, and a later max-age may still count. For
      // `no-cache, max-age="120"` the result is 120.
      if (auto seconds = parse_decimal_seconds(value)) return seconds;
    }
    if (stop == cache_control.size()) break;
    start = stop + 1;
  }
  return std::nullopt;
}

std::chrono::seconds content_max_age(std::optional<std::string_view> cache_control) {
  if (!cache_control) return std::chrono::seconds(60);
  const auto seconds = first_max_age(*cache_control);
  if (!seconds) return std::chrono::seconds(60);
  // 5 is raised to 60, 600 stays, and 7200 is cut to 3600.
  return std::chrono::seconds(std::clamp<std::uint64_t>(*seconds, 60, 3600));
}

[[nodiscard]] std::expected<ModuleAnswer, ContentUnavailable> read_module_operation(
    ModuleContentCache& cache, std::string_view news_base, std::string_view game, ModuleOperation op,
    std::string_view locale, MonotonicTime now) {
  const ContentKey key{std::string(game), op, std::string(locale)};
  const auto copy = cache.entry(key);
  if (copy && fresh(*copy, now)) return ModuleAnswer{ModuleStatus::ok, false, copy->content};

  // A window opened by a 404 answers not_served without a request; any other failure falls back to
  // the copy.
  if (const auto window = cache.failure(key); window && now < window->until) {
    if (window->not_served) return ModuleAnswer{ModuleStatus::not_served, false, std::nullopt};
    return stale_or_unavailable(copy);
  }
  if (!cache.begin_fetch(key)) return stale_or_unavailable(copy);
  // Made only after begin_fetch succeeded, or a reader that lost the claim would release the
  // winner's. It is destroyed on return, after the new copy is stored.
  const InFlight in_flight{cache, key};

  auto failed = [&](std::uint64_t seconds) {
    record_content_failure(cache, key, seconds, false, now);
    return stale_or_unavailable(copy);
  };

  std::vector<std::pair<std::string, std::string>> query;
  if (op != ModuleOperation::game_version) query.emplace_back("locale", std::string(locale));
  if (op == ModuleOperation::news || op == ModuleOperation::patch_notes) query.emplace_back("limit", "10");
  const auto url = module_read_url(news_base, "/" + std::string(module_operation_path(op)), query);
  if (!url) return failed(30);
  auto client = module_content_client();
  if (!client) return failed(30);
  platform::HttpRequest request;
  request.url = *url;
  request.headers.push_back({"Accept", "application/json"});
  // Sent only with a copy at hand, because a 304 brings no content.
  if (copy && copy->etag) request.headers.push_back({"If-None-Match", *copy->etag});
  // The cap bounds the content read; another reply's head alone decides, whatever its body's size.
  auto sent = send_reading_body_of(**client, request, 200, module_operation_cap(op));
  if (!sent) return failed(30);  // no answer, an unreadable body or content over the cap

  const auto retry_after = [&]() -> std::optional<std::uint64_t> {
    const auto header = printable_header(*sent, "Retry-After");
    if (!header) return std::nullopt;
    return parse_decimal_seconds(text::trim_unicode_space(*header));
  }();
  const auto cache_control = printable_header(*sent, "Cache-Control");

  switch (sent->status) {
    case 200: {
      const std::optional<std::string> requested(locale);
      auto content = parse_module_operation(op, sent->body, requested);
      if (!content) return failed(30);
      cache.clear_failure(key);
      // The content is copied into the entry here, so the move into the answer below leaves the
      // cache intact.
      ContentEntry entry{served_links(*content), usable_etag(*sent), *content, now,
                         content_max_age(cache_control)};
      cache.store(key, std::move(entry));
      return ModuleAnswer{ModuleStatus::ok, false, std::move(*content)};
    }
    case 304: {
      cache.clear_failure(key);
      if (!copy) return std::unexpected(ContentUnavailable{});
      // Content, links and etag carry over; only the fetch time is renewed, and the max age when
      // the reply states one.
      ContentEntry renewed = *copy;
      renewed.fetched_at = now;
      if (cache_control) renewed.max_age = content_max_age(cache_control);
      cache.store(key, renewed);
      return ModuleAnswer{ModuleStatus::ok, false, std::move(renewed.content)};
    }
    case 404:
      record_content_failure(cache, key, 30, true, now);
      // Dropping the copy keeps a later failure from serving it as stale and stops its links from
      // being allowed.
      cache.remove(key);
      return ModuleAnswer{ModuleStatus::not_served, false, std::nullopt};
    default:
      return failed(retry_after.value_or(30));
  }
}

bool module_link_allowed(const ModuleContentCache& cache, std::string_view game, std::string_view url) {
  return cache.link_served(game, url);
}

fw::Json module_answer_json(const ModuleAnswer& answer) {
  fw::Json out = fw::Json::object();
  out["status"] = module_status_word(answer.status);
  out["stale"] = answer.stale;
  out["content"] = answer.content ? module_content_json(*answer.content) : fw::Json(nullptr);
  return out;
}

ModuleAnswer apply_installed_version(const std::expected<ModuleAnswer, ContentUnavailable>& read,
                                     const std::string& installed) {
  // The installed version is the answer even when the read failed. Release date and patch note are
  // added only if the served version is the same: with "1.2" installed and "1.3" served, both stay
  // empty.
  GameVersion version{installed, std::nullopt, std::nullopt};
  if (read && read->content) {
    if (const auto* served = std::get_if<GameVersion>(&*read->content);
        served && served->version == installed) {
      version.released_at = served->released_at;
      version.patch_note_id = served->patch_note_id;
    }
  }
  return ModuleAnswer{ModuleStatus::ok, false, std::move(version)};
}

}  // namespace qlm::game_modules
