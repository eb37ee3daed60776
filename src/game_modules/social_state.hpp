#pragma once
// The social lists of the signed-in account between the interface's polls and the service: the
// last value of each list with when it was fetched, the last failure, the rate-limit waits and
// the operations the server does not serve. Everything belongs to one account and is emptied
// when the account changes or signs out.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "game_modules/module_credentials.hpp"
#include "game_modules/social_protocol.hpp"
#include "game_modules/wait_deadlines.hpp"

namespace qlm::game_modules {

using SocialClock = std::chrono::steady_clock;
using SocialClockFn = std::function<SocialClock::time_point()>;

enum class SocialListKind : std::uint8_t { friends = 0, requests = 1, blocks = 2, settings = 3, invites = 4 };
inline constexpr std::size_t kSocialListCount = 5;

// The operation that fetches a list (friends: all pages of listFriends).
SocialOp social_list_operation(SocialListKind kind) noexcept;

struct SocialSlot {
  std::optional<SocialError> last_error;
  std::optional<SocialClock::time_point> fetched_at;
  std::optional<SocialClock::time_point> attempted_at;
  std::optional<fw::Json> value;
  // Raised by every invalidation, so a read that was out meanwhile cannot pass off its older
  // answer as fresh.
  std::uint64_t invalidations = 0;
};

class SocialState {
 public:
  explicit SocialState(std::shared_ptr<ModuleCredentialSource> session,
                       SocialClockFn clock = SocialClock::now);
  SocialState(const SocialState&) = delete;
  SocialState& operator=(const SocialState&) = delete;

  [[nodiscard]] ModuleCredentialSource& session() const noexcept { return *session_; }
  [[nodiscard]] SocialClock::time_point now() const { return clock_(); }
  // Held by a list read from its start to its end; guards no data.
  [[nodiscard]] std::mutex& list_read_lock() noexcept { return list_read_mutex_; }

  void reset();
  void bind(const std::string& account_id);
  bool target_known(const SocialOperation& operation) const;
  void hide(SocialOp op);
  bool hidden(SocialOp op) const;
  std::vector<std::string> hidden_operation_names() const;
  void start_wait(SocialRateGroup group, std::uint64_t seconds);
  // The whole seconds left of a running wait (at least 1); a passed wait is removed.
  std::optional<std::uint64_t> running_wait(SocialRateGroup group);

  // A copy of the slot, under the lock.
  SocialSlot slot(SocialListKind kind) const;
  // Marks a read as begun: attempted-at now, no error. Answers the slot's invalidation count.
  std::uint64_t begin_read(SocialListKind kind);
  // False when the state belongs to another account (or none) by now. With the count its read
  // began at, a value that an action invalidated meanwhile is kept but not served.
  bool store(const std::string& account_id, SocialListKind kind, fw::Json value,
             std::optional<std::uint64_t> read_began_at = std::nullopt);
  void store_error(SocialListKind kind, SocialError error);
  // Clears the times and the error of the slots; their values stay (still searched for targets).
  void invalidate(const std::vector<SocialListKind>& kinds);
  [[nodiscard]] std::optional<std::string> bound_account() const;

 private:
  struct Record {
    std::array<SocialSlot, kSocialListCount> slots;
    std::optional<std::string> account;
    WaitDeadlines<SocialRateGroup> waits;
    std::set<std::uint8_t> hidden;
  };

  const std::shared_ptr<ModuleCredentialSource> session_;
  const SocialClockFn clock_;
  mutable std::mutex state_mutex_;
  Record record_;
  std::mutex list_read_mutex_;
};

// The process's state over the one module session.
std::shared_ptr<SocialState> new_social_state(std::shared_ptr<ModuleCredentialSource> session);
void reset_social_state(SocialState& state);

}  // namespace qlm::game_modules
