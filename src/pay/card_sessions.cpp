#include "pay/card_sessions.hpp"

#include "pay/spend_confirm_broker.hpp"

namespace qlm::pay {

bool CardSessions::active_matching(std::string_view nonce) const {
  const auto* session = std::get_if<CardSession>(&slot_);
  return session && nonce_matches(session->nonce, nonce);
}

std::optional<CardSession> CardSessions::take_locked() {
  auto* session = std::get_if<CardSession>(&slot_);
  if (!session) return std::nullopt;
  CardSession taken = std::move(*session);
  slot_ = Idle{};
  return taken;
}

bool CardSessions::reserve() {
  std::lock_guard lock(mutex_);
  if (!std::holds_alternative<Idle>(slot_)) return false;
  slot_ = Reserved{};
  return true;
}

bool CardSessions::install(CardSession session) {
  std::lock_guard lock(mutex_);
  if (!std::holds_alternative<Reserved>(slot_)) return false;
  slot_ = std::move(session);
  return true;
}

void CardSessions::release_reservation() {
  std::lock_guard lock(mutex_);
  if (std::holds_alternative<Reserved>(slot_)) slot_ = Idle{};
}

std::pair<std::optional<CardSession>, bool> CardSessions::take_current(std::string_view nonce) {
  std::lock_guard lock(mutex_);
  if (std::holds_alternative<Idle>(slot_)) return {std::nullopt, true};
  if (!active_matching(nonce)) return {std::nullopt, false};
  return {take_locked(), true};
}

std::optional<CardSession> CardSessions::take_unsent(std::string_view nonce) {
  std::lock_guard lock(mutex_);
  if (!active_matching(nonce) || std::get<CardSession>(slot_).token_sent) return std::nullopt;
  return take_locked();
}

std::optional<CardSession> CardSessions::take(std::string_view nonce) {
  std::lock_guard lock(mutex_);
  if (!active_matching(nonce)) return std::nullopt;
  return take_locked();
}

std::pair<CardSubmitSlot, std::optional<CardSession>> CardSessions::submit_slot(
    std::string_view nonce, const std::optional<std::string>& account_id) {
  std::lock_guard lock(mutex_);
  auto* session = std::get_if<CardSession>(&slot_);
  if (!session) return {CardSubmitSlot::NoSession, std::nullopt};
  if (!nonce_matches(session->nonce, nonce)) return {CardSubmitSlot::WrongNonce, take_locked()};
  if (session->token_sent) return {CardSubmitSlot::NoSession, std::nullopt};
  if (account_id && *account_id == session->account_id) {
    session->token_sent = true;
    return {CardSubmitSlot::Proceed, *session};
  }
  return {CardSubmitSlot::AccountChanged, take_locked()};
}

bool CardSessions::accepts_event(std::string_view nonce) const {
  std::lock_guard lock(mutex_);
  return active_matching(nonce) && !std::get<CardSession>(slot_).token_sent;
}

bool CardSessions::is_current(std::string_view nonce) const {
  std::lock_guard lock(mutex_);
  return active_matching(nonce);
}

std::optional<std::string> CardSessions::nonce_for_payment(std::string_view payment_id) const {
  std::lock_guard lock(mutex_);
  const auto* session = std::get_if<CardSession>(&slot_);
  if (!session || session->payment_id != payment_id) return std::nullopt;
  return session->nonce;
}

std::optional<CardSession> CardSessions::forget() {
  std::lock_guard lock(mutex_);
  auto held = take_locked();
  slot_ = Idle{};
  return held;
}

}  // namespace qlm::pay
