#pragma once
// The reads of the news.v1 module with the process-wide cache of their last good answers: a
// freshness window from Cache-Control, ETag revalidation, a back-off window after failures, a
// not-served window after a 404, single flight per key, and the links each answer served.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/json.hpp"
#include "game_modules/content_records.hpp"
#include "game_modules/module_status.hpp"

namespace qlm::game_modules {

using MonotonicTime = std::chrono::steady_clock::time_point;

struct ContentKey {
  std::string game;
  ModuleOperation op = ModuleOperation::notices;
  std::string locale;
  friend auto operator<=>(const ContentKey&, const ContentKey&) = default;
};

struct ContentEntry {
  std::vector<std::string> links;
  std::optional<std::string> etag;
  ModuleContent content;
  MonotonicTime fetched_at{};
  std::chrono::seconds max_age{60};
};

struct ContentFailure {
  MonotonicTime until{};
  bool not_served = false;
};

// Three tables, each behind its own lock, never two held at once and none across a request.
class ModuleContentCache {
 public:
  std::optional<ContentEntry> entry(const ContentKey& key) const;
  void store(const ContentKey& key, ContentEntry entry);
  void remove(const ContentKey& key);
  std::optional<ContentFailure> failure(const ContentKey& key) const;
  void record_failure(const ContentKey& key, ContentFailure failure);
  void clear_failure(const ContentKey& key);
  // False when the key is being fetched already.
  bool begin_fetch(const ContentKey& key);
  void end_fetch(const ContentKey& key);
  // Whether some entry of the game, any operation and locale, served the address.
  bool link_served(std::string_view game, std::string_view url) const;

 private:
  mutable std::mutex entries_mutex_;
  std::map<ContentKey, ContentEntry> entries_;
  mutable std::mutex failures_mutex_;
  std::map<ContentKey, ContentFailure> failures_;
  std::mutex in_flight_mutex_;
  std::set<ContentKey> in_flight_;
};

struct ModuleAnswer {
  ModuleStatus status = ModuleStatus::ok;
  bool stale = false;
  std::optional<ModuleContent> content;  // only with "ok"
};

struct ContentUnavailable {};

// One read of (game, operation, locale) against the news base; `now` is the one clock reading
// used for every comparison and stamp of the read.
[[nodiscard]] std::expected<ModuleAnswer, ContentUnavailable> read_module_operation(
    ModuleContentCache& cache, std::string_view news_base, std::string_view game, ModuleOperation op,
    std::string_view locale, MonotonicTime now);

bool module_link_allowed(const ModuleContentCache& cache, std::string_view game, std::string_view url);

// The freshness of a 200 from Cache-Control: the first usable max-age, 60 to 3600 s; 60 without one.
std::chrono::seconds content_max_age(std::optional<std::string_view> cache_control);
// The value of the first directive "max-age=N" (N with optional quotes around it) that reads as a
// plain number, if any.
std::optional<std::uint64_t> first_max_age(std::string_view cache_control);

// The interface's JSON: {"status", "stale", "content"}.
fw::Json module_answer_json(const ModuleAnswer& answer);

// The game version the player has, put over whatever the read gave.
ModuleAnswer apply_installed_version(const std::expected<ModuleAnswer, ContentUnavailable>& read,
                                     const std::string& installed);

}  // namespace qlm::game_modules
