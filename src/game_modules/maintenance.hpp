#pragma once
// Whether the game is under maintenance, from the news.v1 module: the record with its own
// freshness, back-off and not-served rules, the command's answer, and the play gate, which
// sends nothing and judges only what the interface's polling fetched in the last 45 s.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/json.hpp"
#include "game_modules/module_status.hpp"
#include "game_modules/pinned_bases.hpp"

namespace qlm::game_modules {

using MonotonicTime = std::chrono::steady_clock::time_point;

enum class MaintenanceState : std::uint8_t { none = 0, scheduled = 1, draining = 2, restarting = 3 };

std::string_view maintenance_state_word(MaintenanceState state) noexcept;

struct MaintenanceStatus {
  std::optional<std::string> starts_at;
  std::optional<std::string> ends_at;
  std::optional<std::string> expected_back_at;
  std::optional<std::string> reason;
  bool play_blocked = false;
  MaintenanceState state = MaintenanceState::none;
  friend bool operator==(const MaintenanceStatus&, const MaintenanceStatus&) = default;
};

struct MaintenanceEntry {
  std::optional<std::string> etag;
  MaintenanceStatus record;
  MonotonicTime fetched_at{};
  std::chrono::seconds max_age{15};
};

struct MaintenanceBackoff {
  MonotonicTime not_before{};
  std::uint32_t failures = 0;
};

using MaintenanceKey = std::pair<std::string, std::string>;  // game id, interface locale

// Three maps, each behind its own lock, never two held at once and none across a request.
class MaintenanceCache {
 public:
  std::optional<MaintenanceEntry> record(const MaintenanceKey& key) const;
  void store(const MaintenanceKey& key, MaintenanceEntry entry);
  void remove(const MaintenanceKey& key);
  std::optional<MaintenanceBackoff> backoff(const MaintenanceKey& key) const;
  // Books one failure: the count rises from the previous entry (expired or not); answers the delay.
  std::chrono::seconds book_failure(const MaintenanceKey& key, std::optional<std::uint64_t> retry_after,
                                    MonotonicTime now);
  void clear_backoff(const MaintenanceKey& key);
  std::optional<MonotonicTime> not_served_until(const MaintenanceKey& key) const;
  void set_not_served(const MaintenanceKey& key, MonotonicTime until);
  void clear_not_served(const MaintenanceKey& key);
  // The record of the game (any locale) fetched last, among those fetched less than 45 s ago.
  std::optional<MaintenanceStatus> latest_recent(std::string_view game, MonotonicTime now) const;

 private:
  mutable std::mutex records_mutex_;
  std::map<MaintenanceKey, MaintenanceEntry> records_;
  mutable std::mutex backoff_mutex_;
  std::map<MaintenanceKey, MaintenanceBackoff> backoff_;
  mutable std::mutex not_served_mutex_;
  std::map<MaintenanceKey, MonotonicTime> not_served_;
};

struct MaintenanceAnswer {
  ModuleStatus status = ModuleStatus::ok;
  std::optional<MaintenanceStatus> maintenance;
  bool stale = false;
};

struct MaintenanceUnavailable {};

enum class MaintenanceFault { too_large, not_json, invalid };

inline constexpr std::size_t kMaintenanceBodyLimit = 16'384;

[[nodiscard]] std::expected<MaintenanceStatus, MaintenanceFault> parse_maintenance_status(
    std::string_view body, std::string_view locale);
// 5 to 60 s from the first usable max-age, 15 s for any other number; none without one.
std::optional<std::chrono::seconds> parse_cache_max_age(std::optional<std::string_view> cache_control);
std::optional<std::string> keep_if_same_text(std::optional<std::string> reason, std::string_view locale,
                                             const std::optional<std::string>& record_locale);

[[nodiscard]] std::expected<MaintenanceAnswer, MaintenanceUnavailable> fetch_maintenance_status(
    MaintenanceCache& cache, std::string_view news_base, std::string_view game, std::string_view locale,
    MonotonicTime now);

std::optional<MaintenanceStatus> maintenance_cache_lookup(const MaintenanceCache& cache,
                                                          std::string_view game, MonotonicTime now);
// Nothing when play may go on; "CORE_GAME_MAINTENANCE" when a record younger than 45 s blocks it.
std::optional<std::string> check_maintenance_before_play(std::span<const PinnedBase> bases,
                                                         const MaintenanceCache& cache, std::string_view game,
                                                         MonotonicTime now);

fw::Json maintenance_view_json(const MaintenanceAnswer& answer);

}  // namespace qlm::game_modules
