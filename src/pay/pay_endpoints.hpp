/*
 * Declares the payment calls as free functions over a shared PayClient, each answering with a
 * PayResult that holds either the decoded value or a PayError. Money paths run in steps: a card
 * payment is created first and its card token submitted afterwards under a payment id, and a
 * conversion takes the id of a quote made earlier. Calls that create or spend take an idempotency
 * key from the caller, and three of them also take the account the caller expects to act for. The
 * two structs gather the inputs of the card submission and the founder activation.
 */
#pragma once
// The calls of the payment service. Each builds one request, sends it (with the player's token
// unless it is public), checks the status, decodes the reply and wipes it. The callers have
// checked the forms of ids, cursors and package ids; the transport re-checks the path.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pay/pay_client.hpp"
#include "pay/payment_views.hpp"
#include "pay/store_views.hpp"
#include "pay/wallet_views.hpp"

namespace qlm::pay {

// The card form's submission as the card window checked it.
struct CardSubmit {
  std::string token;
  std::string payment_method_id;
  std::string issuer_id;
  std::uint32_t installments = 1;
  std::string nonce;  // not sent

  CardSubmit() = default;
  // With the copy operations and the destructor declared, the class gets no implicit move. A
  // std::move of a CardSubmit therefore copies, and each copy holds its own token until its own
  // destructor runs.
  CardSubmit(const CardSubmit&) = default;
  CardSubmit& operator=(const CardSubmit&) = default;
  ~CardSubmit();  // the card token is wiped
};

struct FounderRequest {
  std::string game_id;
  std::string tier_id;
  std::uint64_t expected_price_credits = 0;
  // Left empty when the request renews nothing.
  std::optional<std::string> renews;  // the membership being renewed
};

[[nodiscard]] PayResult<WalletView> get_wallet(PayClient& client);
// An empty optional means no cursor at all, which differs from a cursor with empty text.
[[nodiscard]] PayResult<LedgerPageView> get_ledger_page(PayClient& client,
                                                        const std::optional<std::string>& cursor);
// The mode is optional here, as it is in PayState, where it is absent when the configured key
// fails its check. create_card_payment takes a plain string, so its caller needs a mode in hand.
[[nodiscard]] PayResult<PackagesView> list_packages(PayClient& client,
                                                    const std::optional<std::string>& card_mode);
[[nodiscard]] PayResult<PaymentsPageView> list_payments_page(PayClient& client,
                                                             const std::optional<std::string>& cursor);
[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> list_usdt_payments(PayClient& client);
[[nodiscard]] PayResult<WirePayment> get_payment(PayClient& client, const std::string& payment_id);
// The key comes from the caller so that a repeat after an uncertain outcome can carry the same
// one. A fresh key would give the service nothing to tie the repeat to the first try.
[[nodiscard]] PayResult<WirePayment> create_pix_payment(PayClient& client, const std::string& package_id,
                                                        const std::string& idempotency_key);
[[nodiscard]] PayResult<WirePayment> create_card_payment(PayClient& client, const std::string& package_id,
                                                         const std::string& card_mode, CardFunding funding,
                                                         const std::string& idempotency_key);
// The account, payment id, e-mail and key are all plain strings, so arguments passed in the wrong
// order still compile.
[[nodiscard]] PayResult<WirePayment> submit_card_token(PayClient& client, const std::string& expected_account,
                                                       const std::string& payment_id,
                                                       const CardSubmit& submit,
                                                       const std::string& payer_email,
                                                       const std::string& idempotency_key);
[[nodiscard]] PayResult<PaymentView> cancel_payment(PayClient& client, const std::string& payment_id);
// Success may carry an empty optional. Test the result first and the optional second, because a
// successful result alone does not show that a link is present.
[[nodiscard]] PayResult<std::optional<WalletLinkView>> get_usdt_wallet(PayClient& client);
[[nodiscard]] PayResult<WalletLinkView> link_usdt_wallet(PayClient& client, const std::string& address);
[[nodiscard]] PayResult<void> unlink_usdt_wallet(PayClient& client);
[[nodiscard]] PayResult<UsdtIntent> get_usdt_intent(PayClient& client);
[[nodiscard]] PayResult<OffersView> list_conversion_offers(PayClient& client, const std::string& game_id);
[[nodiscard]] PayResult<Quote> create_conversion_quote(PayClient& client, const std::string& game_id,
                                                       const std::string& offer_id);
[[nodiscard]] PayResult<ConversionView> create_conversion(PayClient& client,
                                                          const std::string& expected_account,
                                                          const std::string& quote_id,
                                                          const std::string& idempotency_key);
[[nodiscard]] PayResult<ConversionView> get_conversion(PayClient& client, const std::string& conversion_id);
[[nodiscard]] PayResult<TiersView> list_founder_tiers(PayClient& client, const std::string& game_id);
[[nodiscard]] PayResult<std::vector<MembershipView>> list_memberships(PayClient& client);
[[nodiscard]] PayResult<MembershipView> activate_founder_membership(PayClient& client,
                                                                    const std::string& expected_account,
                                                                    const FounderRequest& request,
                                                                    const std::string& idempotency_key);

}  // namespace qlm::pay
