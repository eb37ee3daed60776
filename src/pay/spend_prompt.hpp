#pragma once
// The confirmation prompt of a spend and its texts in the interface language, and the digit
// grouping the spend prompts and the card window share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"

namespace qlm::pay {

struct SpendAmount {
  std::string value;  // the number as display text
  std::string label;  // what it counts
  friend bool operator==(const SpendAmount&, const SpendAmount&) = default;
};

struct SpendPrompt {
  std::string game_id;
  std::string game;
  std::string title;
  std::string question;
  std::string note;
  std::string spend_caption;
  SpendAmount spend;
  std::string receive_caption;
  SpendAmount receive;
  std::string confirm;
  std::string cancel;
  friend bool operator==(const SpendPrompt&, const SpendPrompt&) = default;
};

// Digits grouped in threes: "," for the locale "en", "." for every other.
std::string group_digits(std::string_view locale, std::uint64_t value);

// None when the game or the currency has no display name in the dialog tables.
std::optional<SpendPrompt> convert_prompt_texts(std::string_view locale, std::string_view game_id,
                                                std::string_view currency, std::uint64_t credits,
                                                std::uint64_t quantity);
// None when the game or the tier has no display name; `renew` picks the renewal wording.
std::optional<SpendPrompt> founder_prompt_texts(std::string_view locale, std::string_view game_id,
                                                std::string_view tier_id, std::uint64_t price_credits,
                                                std::uint64_t term_days, bool renew);

}  // namespace qlm::pay

template <>
struct qlm::app::RecordForm<qlm::pay::SpendAmount> {
  using T = qlm::pay::SpendAmount;
  static constexpr std::string_view name = "SpendAmount";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("value", &T::value), field("label", &T::label)};
};

template <>
struct qlm::app::RecordForm<qlm::pay::SpendPrompt> {
  using T = qlm::pay::SpendPrompt;
  static constexpr std::string_view name = "SpendPrompt";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("gameId", &T::game_id),  field("game", &T::game),
                 field("title", &T::title),     field("question", &T::question),
                 field("note", &T::note),       field("spendCaption", &T::spend_caption),
                 field("spend", &T::spend),     field("receiveCaption", &T::receive_caption),
                 field("receive", &T::receive), field("confirm", &T::confirm),
                 field("cancel", &T::cancel)};
};
