#include "pay/card_submit.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "app/log_writer.hpp"
#include "pay/card_window.hpp"
#include "pay/charge_bodies.hpp"
#include "pay/pay_values.hpp"
#include "pay/spend_retries.hpp"
#include "pay/store_gate.hpp"
#include "platform/settings/card_provider_settings.hpp"
#include "platform/url.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::pay {
namespace {

constexpr std::array<std::string_view, 4> kCreditBrands{"master", "visa", "elo", "amex"};
constexpr std::string_view kDebitBrand = "debelo";
constexpr unsigned kMaxFailureLines = 20;
std::atomic<unsigned> g_card_failure_log_count{0};

bool is_nonce_form(std::string_view nonce) {
  return nonce.size() == 64 && std::all_of(nonce.begin(), nonce.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// At most 20 such lines per process, whatever the windows.
void log_start_failure(std::string_view code) {
  unsigned seen = g_card_failure_log_count.load();
  while (seen < kMaxFailureLines && !g_card_failure_log_count.compare_exchange_weak(seen, seen + 1)) {
  }
  if (seen < kMaxFailureLines) app::append_launcher_log("card window " + std::string(code));
}

bool card_public_key_ok() { return is_card_public_key(platform::card_provider_settings().public_key); }

}  // namespace

CardSubmitArgs::~CardSubmitArgs() { qlmid::wipe_text(token); }

[[nodiscard]] PayResult<CardSubmit> check_card_submission(const CardSubmitArgs& submit,
                                                          std::uint64_t amount_cents, CardFunding funding,
                                                          std::uint32_t max_installments) {
  const auto refuse = [] { return std::unexpected(pay_error_message(kCardInvalid)); };
  const bool brand_ok = funding == CardFunding::debit
                            ? submit.payment_method_id == kDebitBrand
                            : std::find(kCreditBrands.begin(), kCreditBrands.end(),
                                        submit.payment_method_id) != kCreditBrands.end();
  if (!brand_ok) return refuse();
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (submit.token.size() != 32 || !std::all_of(submit.token.begin(), submit.token.end(), hex))
    return refuse();
  if (submit.issuer_id.empty() || submit.issuer_id.size() > 20 ||
      !std::all_of(submit.issuer_id.begin(), submit.issuer_id.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return refuse();
  const std::uint32_t limit = std::min(card_installment_limit(amount_cents, funding), max_installments);
  if (submit.installments < 1 || submit.installments > limit) return refuse();
  CardSubmit accepted;
  accepted.token = submit.token;
  std::transform(accepted.token.begin(), accepted.token.end(), accepted.token.begin(),
                 [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c; });
  accepted.payment_method_id = submit.payment_method_id;
  accepted.issuer_id = submit.issuer_id;
  accepted.installments = submit.installments;
  accepted.nonce = submit.nonce;
  return accepted;
}

std::optional<std::string> check_challenge_url(std::string_view url) {
  if (url.size() > 2048) return std::nullopt;
  auto parsed = platform::parse_url(url);
  if (!parsed || parsed->scheme != "https" || parsed->port || !parsed->username.empty() ||
      !parsed->password.empty() || parsed->fragment)
    return std::nullopt;
  auto site = platform::parse_url(platform::card_provider_settings().site_host);
  if (!site || parsed->host != site->host) return std::nullopt;
  return parsed->href();
}

[[nodiscard]] PayResult<SubmittedCard> submit_card_token_body(PayState& state, const CardSession& session,
                                                              const CardSubmit& submit) {
  QLM_STORE_TRY(store_gate(state));
  if (!state.card_mode) return std::unexpected(pay_error_message(kCardDisabled));
  if (!is_uuid_form(session.payment_id)) return std::unexpected(pay_error_message(pay_code::invalid_input));
  auto& bridge = state.client.account_bridge();
  const auto email = bridge.verified_payer_email();
  if (!email) return std::unexpected(pay_error_message(kCardEmailUnverified));
  const auto account = bridge.account_id_of_session();
  if (!account) return std::unexpected(pay_error_message(pay_code::no_session));
  const std::string key = new_idempotency_key();
  auto sent = submit_card_token(state.client, *account, session.payment_id, submit, *email, key);
  if (!sent && sent.error().code == pay_code::network) {
    // The token may or may not have reached the service: once more under the same key, and only
    // for the same account; anything but a success then is an unknown outcome.
    const auto again = bridge.account_id_of_session();
    if (!again || *again != *account) return std::unexpected(card_outcome_unknown(std::move(sent.error())));
    sent = submit_card_token_once(state, *account, session.payment_id, submit, *email, key);
    if (!sent) return std::unexpected(card_outcome_unknown(std::move(sent.error())));
  }
  if (!sent) return std::unexpected(std::move(sent.error()));
  auto payment = decode_payment(*sent);
  if (!payment) return std::unexpected(std::move(payment.error()));
  if (payment->payment_id != session.payment_id || payment->method != "card" ||
      payment->amount_cents != session.amount_cents || payment->card_funding != session.funding) {
    return std::unexpected(bad_response());
  }
  std::optional<std::string> challenge;
  if (payment->state == "created" && sent->card && sent->card->challenge_url)
    challenge = check_challenge_url(*sent->card->challenge_url);
  forget_charge_status(state, session.payment_id);
  return SubmittedCard{std::move(*payment), std::move(challenge)};
}

[[nodiscard]] PayResult<void> card_page_event_body(fw::App& app, std::string_view window_label,
                                                   CardSessions& sessions, const CardPageReport& report) {
  if (!card_public_key_ok()) return std::unexpected(pay_error_message(kCardDisabled));
  if (window_label != kCardLabel || !sessions.accepts_event(report.nonce))
    return std::unexpected(pay_error_message(kCardNotAllowed));
  switch (report.event) {
    case CardPageEvent::opened:
      break;
    case CardPageEvent::sdk_failed:
      log_start_failure("CARD_SDK_FAILED");
      break;
    case CardPageEvent::brick_failed:
      log_start_failure("CARD_BRICK_FAILED");
      break;
    case CardPageEvent::start_timeout:
      log_start_failure("CARD_START_TIMEOUT");
      break;
    case CardPageEvent::close: {
      std::string nonce = report.nonce;
      app.post_main([&app, nonce] { close_card_from_page(app, nonce); });
      break;
    }
  }
  return {};
}

[[nodiscard]] PayResult<CardSubmitResult> card_token_submit_body(fw::App& app, std::string_view window_label,
                                                                 CardSessions& sessions,
                                                                 const std::shared_ptr<PayState>& state,
                                                                 const CardSubmitArgs& submit) {
  if (!card_public_key_ok()) return std::unexpected(pay_error_message(kCardDisabled));
  if (window_label != kCardLabel) return std::unexpected(pay_error_message(kCardNotAllowed));
  const std::string nonce = is_nonce_form(submit.nonce) ? submit.nonce : std::string();
  const auto account = state->client.account_bridge().account_id_of_session();
  auto [slot, session] = sessions.submit_slot(nonce, account);
  const auto end_now = [&app](const CardSession& taken) {
    release_reserved_card_payment(app, taken);
    app.post_main([&app] {
      if (auto window = app.window(kCardLabel)) (void)window->close();
    });
  };
  switch (slot) {
    case CardSubmitSlot::NoSession:
      return std::unexpected(pay_error_message(kCardNotAllowed));
    case CardSubmitSlot::WrongNonce:
      end_now(*session);
      return std::unexpected(pay_error_message(kCardNotAllowed));
    case CardSubmitSlot::AccountChanged:
      end_now(*session);
      return std::unexpected(pay_error_message(pay_code::account_changed));
    case CardSubmitSlot::Proceed:
      break;
  }
  auto accepted =
      check_card_submission(submit, session->amount_cents, session->funding, session->max_installments);
  if (!accepted) {
    release_card_payment(state, session->payment_id);
    end_card_session_later(app, session->nonce);
    return std::unexpected(std::move(accepted.error()));
  }
  auto body = app.runtime().run_blocking([&] { return submit_card_token_body(*state, *session, *accepted); });
  PayResult<SubmittedCard> submitted =
      body ? std::move(*body)
           : PayResult<SubmittedCard>(std::unexpected(pay_error_message(pay_code::unavailable)));
  if (!submitted) {
    const auto& code = submitted.error().code;
    // These refusals come before the service takes the token: nothing was charged.
    if (code == "RATE_LIMITED" || code == "CARD_COOLDOWN" || code == "CARD_UNAVAILABLE")
      release_card_payment(state, session->payment_id);
    end_card_session_later(app, session->nonce);
    return std::unexpected(std::move(submitted.error()));
  }
  const std::string& paid_state = submitted->payment.state;
  if (paid_state == "paid" || paid_state == "failed" || paid_state == "expired") {
    end_card_session_later(app, session->nonce);
    return CardSubmitResult{paid_state == "expired" ? "unknown" : paid_state, std::nullopt};
  }
  if (paid_state == "created" && submitted->challenge_url)
    return CardSubmitResult{"challenge", submitted->challenge_url};
  return CardSubmitResult{"processing", std::nullopt};
}

[[nodiscard]] std::expected<nlohmann::ordered_json, app::RecordError> serialize_card_submit_result(
    const CardSubmitResult& result) {
  return app::to_json_value(result);
}

}  // namespace qlm::pay
