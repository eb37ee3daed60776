/*
 * Keeps, for one bound account, the cached social lists, the hidden operations and the running
 * waits, all in one record behind state_mutex_. A read goes through begin_read, the network call
 * and then store or store_error; the count that begin_read returns lets store notice that an
 * action invalidated the list meanwhile. Binding another account or resetting replaces the whole
 * record, so nothing passes from one account to the next.
 */
#include "game_modules/social_state.hpp"

namespace qlm::game_modules {
namespace {

// Looks for a player id in one cached list. Without outer the id sits on the entry itself, as in
// the friend list; with outer it sits one level deeper, as in an invite's "from" or "to". A list
// not loaded yet matches nothing.
bool names_player(const std::optional<fw::Json>& value, const char* list, const char* outer,
                  const std::string& id) {
  if (!value || !value->is_object() || !value->contains(list)) return false;
  for (const auto& element : (*value)[list]) {
    const fw::Json* holder = &element;
    if (outer) {
      if (!element.is_object() || !element.contains(outer)) continue;
      holder = &element[outer];
    }
    if (holder->is_object() && holder->contains("playerId") && (*holder)["playerId"].is_string() &&
        (*holder)["playerId"].get<std::string>() == id) {
      return true;
    }
  }
  return false;
}

bool names_invite(const std::optional<fw::Json>& value, const char* list, const std::string& id) {
  if (!value || !value->is_object() || !value->contains(list)) return false;
  for (const auto& element : (*value)[list]) {
    if (element.is_object() && element.contains("inviteId") && element["inviteId"].is_string() &&
        element["inviteId"].get<std::string>() == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

SocialOp social_list_operation(SocialListKind kind) noexcept {
  switch (kind) {
    case SocialListKind::friends:
      return SocialOp::listFriends;
    case SocialListKind::requests:
      return SocialOp::listFriendRequests;
    case SocialListKind::blocks:
      return SocialOp::listBlocks;
    case SocialListKind::settings:
      return SocialOp::getSocialSettings;
    case SocialListKind::invites:
      break;
  }
  return SocialOp::listPartyInvites;
}

SocialState::SocialState(std::shared_ptr<ModuleCredentialSource> session, SocialClockFn clock)
    : session_(std::move(session)), clock_(std::move(clock)) {}

// Also drops the bound account, so store refuses every value until bind is called again.
void SocialState::reset() {
  std::lock_guard lock(state_mutex_);
  record_ = Record{};
}

void SocialState::bind(const std::string& account_id) {
  std::lock_guard lock(state_mutex_);
  // Binding the same account again must change nothing, otherwise its lists and running waits
  // would be lost on each call.
  if (record_.account && *record_.account == account_id) return;
  record_ = Record{};
  record_.account = account_id;
}

// Answers from the cache alone, without asking the service. Lists that were invalidated still
// count, because invalidate keeps their values. Operations that name no listed player or invite
// are reported as known.
bool SocialState::target_known(const SocialOperation& o) const {
  std::lock_guard lock(state_mutex_);
  const auto& s = record_.slots;
  const auto& friends = s[static_cast<std::size_t>(SocialListKind::friends)].value;
  const auto& requests = s[static_cast<std::size_t>(SocialListKind::requests)].value;
  const auto& blocks = s[static_cast<std::size_t>(SocialListKind::blocks)].value;
  const auto& invites = s[static_cast<std::size_t>(SocialListKind::invites)].value;
  const std::string id = o.argument.value_or("");
  switch (o.op) {
    case SocialOp::removeFriend:
    case SocialOp::acceptFriendRequest:
    case SocialOp::deleteFriendRequest:
    case SocialOp::blockPlayer:
    case SocialOp::unblockPlayer:
    case SocialOp::sendPartyInvite:
      // A player may be known from any list: someone who only sent a party invite can still be
      // blocked. Both ends of an invite are searched, whether it was received or sent.
      return names_player(friends, "items", nullptr, id) || names_player(requests, "incoming", nullptr, id) ||
             names_player(requests, "outgoing", nullptr, id) || names_player(blocks, "items", nullptr, id) ||
             names_player(invites, "received", "from", id) || names_player(invites, "received", "to", id) ||
             names_player(invites, "sent", "from", id) || names_player(invites, "sent", "to", id);
    case SocialOp::acceptPartyInvite:
    case SocialOp::declinePartyInvite:
    case SocialOp::cancelPartyInvite:
      return names_invite(invites, "received", id) || names_invite(invites, "sent", id);
    default:
      return true;
  }
}

void SocialState::hide(SocialOp op) {
  std::lock_guard lock(state_mutex_);
  record_.hidden.insert(static_cast<std::uint8_t>(op));
}

bool SocialState::hidden(SocialOp op) const {
  std::lock_guard lock(state_mutex_);
  return record_.hidden.contains(static_cast<std::uint8_t>(op));
}

std::vector<std::string> SocialState::hidden_operation_names() const {
  std::lock_guard lock(state_mutex_);
  std::vector<std::string> names;
  for (const auto op : record_.hidden) names.emplace_back(social_operation_name(static_cast<SocialOp>(op)));
  return names;
}

void SocialState::start_wait(SocialRateGroup group, std::uint64_t seconds) {
  // Here and in the other timed methods the clock is read before locking, so the supplied clock
  // function never runs under the mutex.
  const auto now = clock_();
  std::lock_guard lock(state_mutex_);
  record_.waits.start(group, now, seconds);
}

std::optional<std::uint64_t> SocialState::running_wait(SocialRateGroup group) {
  const auto now = clock_();
  std::lock_guard lock(state_mutex_);
  return record_.waits.left(group, now);
}

// Returns a copy, so the caller can examine it without the lock but does not see later changes.
SocialSlot SocialState::slot(SocialListKind kind) const {
  std::lock_guard lock(state_mutex_);
  return record_.slots[static_cast<std::size_t>(kind)];
}

// Must precede the network call. It stamps the attempt, forgets the old error and returns the
// invalidation count, which the caller hands to store as read_began_at.
std::uint64_t SocialState::begin_read(SocialListKind kind) {
  const auto now = clock_();
  std::lock_guard lock(state_mutex_);
  auto& slot = record_.slots[static_cast<std::size_t>(kind)];
  slot.attempted_at = now;
  slot.last_error.reset();
  return slot.invalidations;
}

bool SocialState::store(const std::string& account_id, SocialListKind kind, fw::Json value,
                        std::optional<std::uint64_t> read_began_at) {
  const auto now = clock_();
  std::lock_guard lock(state_mutex_);
  // The account may have changed while the request was under way; the value is then discarded and
  // the caller gets false.
  if (!record_.account || *record_.account != account_id) return false;
  auto& slot = record_.slots[static_cast<std::size_t>(kind)];
  slot.value = std::move(value);
  // For example, begin_read returned 3 and an action raised the count to 4. The value is kept for
  // display, but fetched_at is not stamped, so the list does not pass for fresh. Without
  // read_began_at this comparison is skipped.
  if (read_began_at && *read_began_at != slot.invalidations) {
    // The service answered before the action changed the list: the next read asks again.
    slot.last_error.reset();
    return true;
  }
  slot.fetched_at = now;
  slot.last_error.reset();
  return true;
}

// The last good value stays beside the error, and the time of the attempt remains the one
// begin_read stamped.
void SocialState::store_error(SocialListKind kind, SocialError error) {
  std::lock_guard lock(state_mutex_);
  record_.slots[static_cast<std::size_t>(kind)].last_error = std::move(error);
}

// Clears the times and the error but keeps the value, so target_known and the interface still have
// the old list. Raising the count is what reaches a read already under way. A kind listed twice
// does no harm, since store only tests for inequality.
void SocialState::invalidate(const std::vector<SocialListKind>& kinds) {
  std::lock_guard lock(state_mutex_);
  for (const auto kind : kinds) {
    auto& slot = record_.slots[static_cast<std::size_t>(kind)];
    slot.fetched_at.reset();
    slot.attempted_at.reset();
    slot.last_error.reset();
    ++slot.invalidations;
  }
}

std::optional<std::string> SocialState::bound_account() const {
  std::lock_guard lock(state_mutex_);
  return record_.account;
}

std::shared_ptr<SocialState> new_social_state(std::shared_ptr<ModuleCredentialSource> session) {
  // Passes no clock, which leaves the constructor's default in use.
  return std::make_shared<SocialState>(std::move(session));
}

void reset_social_state(SocialState& state) { state.reset(); }

}  // namespace qlm::game_modules
