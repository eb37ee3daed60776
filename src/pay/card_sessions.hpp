#pragma once
// The managed state `sessions`: the one card payment the card window shows. One lock-guarded
// slot, idle, reserved by a card start that is still building its window, or holding the
// session; every rule about who may take it, submit for it or end it is one short operation here.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "pay/payment_views.hpp"

namespace qlm::pay {

struct CardSession {
  std::string nonce;       // 64 lower-case hexadecimal characters
  std::string payment_id;  // the reserved payment at the service
  std::string account_id;  // the account that started it
  std::uint64_t amount_cents = 0;
  std::uint32_t max_installments = 1;
  CardFunding funding = CardFunding::credit;
  bool token_sent = false;
};

enum class CardSubmitSlot { NoSession, WrongNonce, AccountChanged, Proceed };

class CardSessions {
 public:
  // Idle becomes Reserved; false in any other state.
  bool reserve();
  // Reserved becomes Active with the session; in any other state the session is dropped.
  bool install(CardSession session);
  // Reserved becomes Idle; Idle and Active are left.
  void release_reservation();
  // Active with a matching nonce: taken. The flag says whether the card window should close:
  // true for a take and for Idle, false for Reserved and for another nonce.
  std::pair<std::optional<CardSession>, bool> take_current(std::string_view nonce);
  // Active, matching and no token sent: taken.
  std::optional<CardSession> take_unsent(std::string_view nonce);
  // Active and matching: taken, whatever was sent.
  std::optional<CardSession> take(std::string_view nonce);
  // The submission's one decision: the session (a copy, or the taken one) and what to do.
  std::pair<CardSubmitSlot, std::optional<CardSession>> submit_slot(
      std::string_view nonce, const std::optional<std::string>& account_id);
  // Active, matching and no token sent.
  bool accepts_event(std::string_view nonce) const;
  // Active and matching.
  bool is_current(std::string_view nonce) const;
  std::optional<std::string> nonce_for_payment(std::string_view payment_id) const;
  // Idle whatever it was; the session that was held.
  std::optional<CardSession> forget();

 private:
  struct Idle {};
  struct Reserved {};
  using Slot = std::variant<Idle, Reserved, CardSession>;
  bool active_matching(std::string_view nonce) const;
  std::optional<CardSession> take_locked();

  mutable std::mutex mutex_;
  Slot slot_ = Idle{};
};

}  // namespace qlm::pay
