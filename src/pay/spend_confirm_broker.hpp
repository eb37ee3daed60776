#pragma once
// The managed state `broker`: the one pending spend prompt, its nonce and the moment its window
// was last shown, and the one-shot answer the waiting spend receives.
#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::pay {

// Carries one yes or no to the spend that waits; later sends are dropped.
class SpendAnswer {
 public:
  void send(bool yes);
  // The answer, or no when none came before `deadline`.
  bool wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<bool> value_;
};

struct PendingSpendPrompt {
  std::shared_ptr<SpendAnswer> answer;
  std::string nonce;  // 64 lower-case hexadecimal characters
  std::chrono::steady_clock::time_point shown_at;
};

inline constexpr std::string_view kConfirmNotAllowed = "CONFIRM_NOT_ALLOWED";
inline constexpr std::string_view kConfirmNoRequest = "CONFIRM_NO_REQUEST";
inline constexpr std::string_view kConfirmWrongNonce = "CONFIRM_WRONG_NONCE";

class SpendConfirmBroker {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a prompt waits for its answer, and how long it must have been in front of the
  // player before a yes counts.
  std::chrono::milliseconds answer_timeout{std::chrono::seconds(120)};
  std::chrono::milliseconds min_dwell{1500};

  // Fills the empty slot; false when a prompt is already pending.
  bool store(PendingSpendPrompt prompt);
  // The dwell starts again (the window was built, focused or lost the focus).
  void mark_shown(std::string_view nonce, Clock::time_point at);
  // Declines and removes the prompt of that nonce.
  void take(std::string_view nonce);
  bool pending() const;

  // The body of `confirm_answer`: only from the window `confirm`; the slot is emptied whatever
  // follows; a wrong nonce declines; a yes sooner than `min_dwell` after the last showing is a no.
  [[nodiscard]] std::expected<void, std::string_view> answer(std::string_view window_label,
                                                             std::string_view nonce, bool accept,
                                                             Clock::time_point now);

 private:
  mutable std::mutex mutex_;
  std::optional<PendingSpendPrompt> slot_;
};

// Same length and every byte, without stopping at the first difference.
bool nonce_matches(std::string_view a, std::string_view b) noexcept;

}  // namespace qlm::pay
