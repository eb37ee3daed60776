/*
 * Builds the texts of a spend prompt from the dialog tables, once for a conversion and once for a
 * founder tier. Both builders look up the display names first and answer none when one is missing,
 * so no prompt appears with a nameless game, currency or tier. They then collect the placeholder
 * values, let `common_prompt` fill what the two prompts share, and set the title, both amounts and
 * the confirm caption themselves. Nothing is kept between calls.
 */
#include "pay/spend_prompt.hpp"

#include "app/dialog_texts.hpp"
#include "pay/pay_state.hpp"

namespace qlm::pay {
namespace {

// The key is joined from its parts: group "tier" and id "gold" read "dialog.pay.tier.gold". An
// empty text counts as a missing name.
std::optional<std::string> display_name(std::string_view locale, std::string_view group,
                                        std::string_view id) {
  std::string name = app::dialog_text(locale, "dialog.pay." + std::string(group) + "." + std::string(id));
  if (name.empty()) return std::nullopt;
  return name;
}

std::string filled(std::string_view locale, std::string_view key, const app::Placeholders& values) {
  return app::fill_dialog_placeholders(app::dialog_text(locale, key), values, locale);
}

// Leaves `title`, `spend.value`, `receive` and `confirm` empty; a caller that forgets one shows a
// blank there.
SpendPrompt common_prompt(std::string_view locale, std::string_view game_id, std::string game,
                          const std::string& body, const app::Placeholders& values) {
  SpendPrompt prompt;
  prompt.game_id = std::string(game_id);
  prompt.game = std::move(game);
  // One body text supplies both the question and the note, so the two are translated under a
  // single key.
  auto [question, note] = split_at_blank_line(body);
  prompt.question = std::move(question);
  prompt.note = std::move(note);
  prompt.spend_caption = app::dialog_text(locale, "dialog.pay.confirm.spend");
  prompt.spend.label = filled(locale, "dialog.pay.amount.credits", values);
  prompt.receive_caption = app::dialog_text(locale, "dialog.pay.confirm.receive");
  prompt.cancel = app::dialog_text(locale, "dialog.common.cancel");
  return prompt;
}

}  // namespace

std::string group_digits(std::string_view locale, std::uint64_t value) {
  const char separator = locale == "en" ? ',' : '.';
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the digits still to come, itself included, are a
    // multiple of three: 1234567 gets one at i = 1 and i = 4, giving 1,234,567 in "en". The test i
    // > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::optional<SpendPrompt> convert_prompt_texts(std::string_view locale, std::string_view game_id,
                                                std::string_view currency, std::uint64_t credits,
                                                std::uint64_t quantity) {
  auto game = display_name(locale, "game", game_id);
  auto currency_name = display_name(locale, "currency", currency);
  if (!game || !currency_name) return std::nullopt;
  app::Placeholders values{{"game", *game},
                           {"currency", *currency_name},
                           {"credits", group_digits(locale, credits)},
                           {"quantity", group_digits(locale, quantity)}};
  // The amount received and its unit agree with the quantity.
  const std::string currency_key = "dialog.pay.currency." + std::string(currency);
  std::string received = filled(locale, currency_key + ".count", values);
  // Without a count text the plain number and name stand in: 1200 of a currency named Gems reads
  // "1,200 Gems" in "en".
  if (received.empty()) received = group_digits(locale, quantity) + " " + *currency_name;
  // Added only now because its text is itself filled from `values`; the unit, body, title and
  // confirm texts below can use it, the count text cannot.
  values.emplace_back("received", std::move(received));
  const std::string unit = filled(locale, currency_key + ".unit", values);
  SpendPrompt prompt =
      common_prompt(locale, game_id, *game, filled(locale, "dialog.pay.convert.body", values), values);
  prompt.title = filled(locale, "dialog.pay.convert.title", values);
  prompt.spend.value = group_digits(locale, credits);
  prompt.receive = {group_digits(locale, quantity), unit.empty() ? *currency_name : unit};
  prompt.confirm = filled(locale, "dialog.pay.convert.confirm", values);
  return prompt;
}

std::optional<SpendPrompt> founder_prompt_texts(std::string_view locale, std::string_view game_id,
                                                std::string_view tier_id, std::uint64_t price_credits,
                                                std::uint64_t term_days, bool renew) {
  auto game = display_name(locale, "game", game_id);
  auto tier = display_name(locale, "tier", tier_id);
  if (!game || !tier) return std::nullopt;
  const app::Placeholders values{{"game", *game},
                                 {"tier", *tier},
                                 {"credits", group_digits(locale, price_credits)},
                                 {"days", group_digits(locale, term_days)}};
  // Only the body differs for a renewal; the title, term and confirm texts use the same keys
  // either way.
  const char* body_key = renew ? "dialog.pay.founder.renewBody" : "dialog.pay.founder.body";
  SpendPrompt prompt = common_prompt(locale, game_id, *game, filled(locale, body_key, values), values);
  prompt.title = filled(locale, "dialog.pay.founder.title", values);
  prompt.spend.value = group_digits(locale, price_credits);
  prompt.receive = {group_digits(locale, term_days), filled(locale, "dialog.pay.founder.term", values)};
  prompt.confirm = filled(locale, "dialog.pay.founder.confirm", values);
  return prompt;
}

}  // namespace qlm::pay
