#pragma once
// The account's release channel: the policy lookup with its five-minute cache and its one session
// renewal, the fallback to "channel.json" and then to stable, the trust rule of that record, and
// the bearer that feed requests of a pre-release channel carry.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "game_modules/module_credentials.hpp"
#include "qlm-adopted-feed/keys.hpp"

namespace qlm::overlay {

// "none": a channel operation that found no channel. Never written to a file.
inline constexpr feed::ChannelCode kNoChannel = 255;

inline constexpr std::chrono::seconds kPolicyCacheLife{300};
// A record is trusted when confirmed at most 300 s ahead of the clock and less than seven days ago.
inline constexpr std::uint64_t kChannelRecordWindow = 605'099;

// One controller's cache of the last policy answer: whose, when the lookup began, which channel.
class PolicyCache {
 public:
  struct Entry {
    std::string account_id;
    std::chrono::steady_clock::time_point started;
    feed::ChannelCode channel = feed::kChannelStable;
  };

  void clear();
  // Held across a whole lookup, network included, so lookups run one at a time.
  std::unique_lock<std::mutex> lock_for_lookup() { return std::unique_lock(lookup_); }
  std::optional<Entry> entry() const;
  void store(Entry entry);

 private:
  std::mutex lookup_;
  mutable std::mutex entry_mutex_;
  std::optional<Entry> entry_;
};

// The first 32 characters of the lower-case hex SHA-256 of "qlm.overlay.channel", "\n", account id.
std::string channel_account_hash(std::string_view account_id);

// The stored channel when "channel.json" reads, belongs to the account and is recent enough.
std::optional<feed::ChannelCode> read_channel_record(const std::filesystem::path& state_folder,
                                                     std::string_view account_id, std::int64_t now);

// Whole seconds since 1970 by the wall clock; 0 before 1970.
std::int64_t wall_clock_seconds();

// How one policy request went: a channel, 401, or anything else (already logged by the request).
enum class PolicyAnswerFailure { unauthorized, other };
using PolicyAnswer = std::expected<feed::ChannelCode, PolicyAnswerFailure>;
using PolicyRequest = std::function<PolicyAnswer(const game_modules::ModuleCredential&)>;

struct PolicyLookup {
  PolicyCache& cache;
  game_modules::ModuleCredentialSource& credentials;
  std::string social_base;
  PolicyRequest request;
  std::filesystem::path state_folder;
  std::function<std::int64_t()> wall_clock = wall_clock_seconds;
};

// The lookup; never fails: the stored record, then stable, when the policy cannot be had.
// `started` is the monotonic time the caller took just before the call.
feed::ChannelCode resolve_channel_policy(const PolicyLookup& lookup,
                                         std::chrono::steady_clock::time_point started);

// The module-session credential for feed requests of beta and dev; none for stable or on failure.
std::optional<game_modules::ModuleCredential> feed_bearer(feed::ChannelCode channel,
                                                          game_modules::ModuleCredentialSource& credentials,
                                                          std::string_view social_base);

}  // namespace qlm::overlay
