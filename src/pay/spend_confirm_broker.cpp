/*
 * Holds at most one spend prompt and carries the player's answer to the waiting thread. The slot
 * and the answer each have their own mutex, and a prompt leaves the slot, with the slot's mutex
 * released, before its answer is sent.
 */
#include "pay/spend_confirm_broker.hpp"

namespace qlm::pay {

void SpendAnswer::send(bool yes) {
  {
    std::lock_guard lock(mutex_);
    // The first answer stands; later ones are ignored.
    if (value_) return;
    value_ = yes;
  }
  cv_.notify_all();
}

bool SpendAnswer::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  cv_.wait_until(lock, deadline, [this] { return value_.has_value(); });
  // No answer by the deadline counts as a no.
  return value_.value_or(false);
}

bool nonce_matches(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differences are gathered over the whole length, so the loop does not stop at the first one.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool SpendConfirmBroker::store(PendingSpendPrompt prompt) {
  std::lock_guard lock(mutex_);
  if (slot_) return false;
  slot_ = std::move(prompt);
  return true;
}

void SpendConfirmBroker::mark_shown(std::string_view nonce, Clock::time_point at) {
  std::lock_guard lock(mutex_);
  if (slot_ && nonce_matches(slot_->nonce, nonce)) slot_->shown_at = at;
}

void SpendConfirmBroker::take(std::string_view nonce) {
  std::shared_ptr<SpendAnswer> declined;
  {
    std::lock_guard lock(mutex_);
    if (!slot_ || !nonce_matches(slot_->nonce, nonce)) return;
    declined = std::move(slot_->answer);
    slot_.reset();
  }
  declined->send(false);
}

bool SpendConfirmBroker::pending() const {
  std::lock_guard lock(mutex_);
  return slot_.has_value();
}

std::expected<void, std::string_view> SpendConfirmBroker::answer(std::string_view window_label,
                                                                 std::string_view nonce, bool accept,
                                                                 Clock::time_point now) {
  // Checked before the slot is touched, so a call from another window leaves the prompt waiting.
  if (window_label != "confirm") return std::unexpected(kConfirmNotAllowed);
  std::optional<PendingSpendPrompt> prompt;
  {
    std::lock_guard lock(mutex_);
    // Empties the slot before the nonce is compared: a wrong nonce uses up the prompt and declines
    // it.
    prompt.swap(slot_);
  }
  if (!prompt) return std::unexpected(kConfirmNoRequest);
  if (!nonce_matches(prompt->nonce, nonce)) {
    prompt->answer->send(false);
    return std::unexpected(kConfirmWrongNonce);
  }
  // A yes that comes sooner than min_dwell after shown_at is sent as a no, and the call still
  // succeeds.
  prompt->answer->send(accept && now - prompt->shown_at >= min_dwell);
  return {};
}

}  // namespace qlm::pay
