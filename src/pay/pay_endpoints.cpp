/*
 * Maps each payment-service operation to one HTTP request and decodes its accepted answer. Most
 * functions check the ids that go into the path, build a request with `make_request` and hand it
 * to `call`, which sends it through `exchange`, checks the status and runs the decoder. The two
 * wallet calls that give 404 or 204 a meaning of their own do these steps by hand. No state is
 * kept here; tokens and the repeat after a 401 belong to `PayClient`.
 */
#include "pay/pay_endpoints.hpp"

#include "pay/pay_values.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::pay {
namespace {

// `token` uses whichever account is signed in, `bound` fails unless the signed-in account is the
// one the caller expects, and `open` sends no player token. The calls that submit a card, convert
// credits or activate a membership are bound, so a switch of account midway cannot charge the
// wrong one.
enum class Auth { token, bound, open };

// Body and key stay empty unless given. The key travels inside the request, so the repeat after a
// 401 carries the same one.
PayRequest make_request(PayMethod method, std::string path, std::optional<nlohmann::json> body = std::nullopt,
                        std::optional<std::string> key = std::nullopt) {
  PayRequest request;
  request.method = method;
  request.path = std::move(path);
  request.body = std::move(body);
  request.idempotency_key = std::move(key);
  return request;
}

// Sends by the call's kind of authorisation and checks the status.
[[nodiscard]] PayResult<PayResponse> exchange(PayClient& client, PayRequest request, Auth auth,
                                              std::initializer_list<std::uint16_t> expected,
                                              const std::optional<std::string>& account = std::nullopt) {
  // `account` counts only for `bound`. A bound call must pass it, because an empty one skips the
  // account comparison and acts like `token`.
  auto sent = auth == Auth::open ? client.send_pay_request(request)
                                 : client.send_pay_request_authorized(
                                       std::move(request), auth == Auth::bound ? account : std::nullopt);
  if (!sent) return std::unexpected(std::move(sent.error()));
  return expect_status(std::move(*sent), expected);
}

// Exchanges, then decodes the accepted body; the response (and so its body) is wiped on return.
template <class Decode>
auto call(PayClient& client, PayRequest request, Auth auth, std::initializer_list<std::uint16_t> expected,
          Decode decode, const std::optional<std::string>& account = std::nullopt)
    -> decltype(decode(std::string_view{})) {
  auto response = exchange(client, std::move(request), auth, expected, account);
  if (!response) return std::unexpected(std::move(response.error()));
  // The view points into `response`, which ends with this function, so a decoder must copy
  // whatever its result keeps.
  return decode(std::string_view(response->body));
}

// An id or cursor goes into a path only in its own form, so it can never name another resource
// ("x/cancel") or add a query.
[[nodiscard]] PayResult<void> check_form(bool ok) {
  if (!ok) return std::unexpected(pay_error_message(pay_code::invalid_input));
  return {};
}
// Returns from the enclosing function, so it fits only functions whose result is a `PayResult`. It
// stands before the request is built, and a malformed value never reaches the network.
#define QLM_PAY_CHECK(form) \
  if (auto checked = check_form(form); !checked) return std::unexpected(std::move(checked.error()))

// Appends with `&`, so `path` must already hold a query, as in `?limit=50` becoming
// `?limit=50&cursor=...`. The cursor is added without escaping, which is why callers check its
// form first.
std::string with_cursor(std::string path, const std::optional<std::string>& cursor) {
  if (cursor) path += "&cursor=" + *cursor;
  return path;
}

const char* funding_text(CardFunding funding) { return funding == CardFunding::debit ? "debit" : "credit"; }

}  // namespace

// The card token is overwritten when the submit data goes away, whichever way the caller leaves.
CardSubmit::~CardSubmit() { qlmid::wipe_text(token); }

[[nodiscard]] PayResult<WalletView> get_wallet(PayClient& client) {
  return call(client, make_request(PayMethod::Get, "/v1/me/wallet"), Auth::token, {200}, decode_wallet);
}

[[nodiscard]] PayResult<LedgerPageView> get_ledger_page(PayClient& client,
                                                        const std::optional<std::string>& cursor) {
  // No cursor asks for the first page and passes the check.
  QLM_PAY_CHECK(!cursor || is_cursor_form(*cursor));
  return call(client, make_request(PayMethod::Get, with_cursor("/v1/me/wallet/ledger?limit=50", cursor)),
              Auth::token, {200}, decode_ledger_page);
}

[[nodiscard]] PayResult<PackagesView> list_packages(PayClient& client,
                                                    const std::optional<std::string>& card_mode) {
  // The card mode is not sent; it only steers the decoding. Capturing it by reference holds
  // because `call` runs the decoder before it returns.
  return call(client, make_request(PayMethod::Get, "/v1/donation-packages"), Auth::open, {200},
              [&](std::string_view body) { return decode_packages(body, card_mode); });
}

[[nodiscard]] PayResult<PaymentsPageView> list_payments_page(PayClient& client,
                                                             const std::optional<std::string>& cursor) {
  QLM_PAY_CHECK(!cursor || is_cursor_form(*cursor));
  return call(client, make_request(PayMethod::Get, with_cursor("/v1/me/payments?limit=20", cursor)),
              Auth::token, {200}, decode_payments_page);
}

// Reads the same resource as `list_payments_page`, but as a single request for up to 50 payments
// with no cursor, so older deposits beyond that page do not appear.
[[nodiscard]] PayResult<std::vector<UsdtDepositEntry>> list_usdt_payments(PayClient& client) {
  return call(client, make_request(PayMethod::Get, "/v1/me/payments?limit=50"), Auth::token, {200},
              decode_usdt_deposits);
}

// Gives back the wire form rather than a `PaymentView`, because the PIX charge view also needs the
// copy-and-paste code it carries.
[[nodiscard]] PayResult<WirePayment> get_payment(PayClient& client, const std::string& payment_id) {
  QLM_PAY_CHECK(is_uuid_form(payment_id));
  return call(client, make_request(PayMethod::Get, "/v1/me/payments/" + payment_id), Auth::token, {200},
              decode_payment_wire);
}

// The caller owns the key: repeating with the same key asks for the same payment, while a new key
// asks for another one.
[[nodiscard]] PayResult<WirePayment> create_pix_payment(PayClient& client, const std::string& package_id,
                                                        const std::string& idempotency_key) {
  nlohmann::json body = {{"package_id", package_id}, {"method", "pix"}};
  return call(client, make_request(PayMethod::Post, "/v1/me/payments", std::move(body), idempotency_key),
              Auth::token, {201}, decode_payment_wire);
}

// Only opens the payment. The card token follows separately through `submit_card_token`, with the
// id of the payment made here.
[[nodiscard]] PayResult<WirePayment> create_card_payment(PayClient& client, const std::string& package_id,
                                                         const std::string& card_mode, CardFunding funding,
                                                         const std::string& idempotency_key) {
  nlohmann::json body = {{"package_id", package_id},
                         {"method", "card"},
                         {"card_mode", card_mode},
                         {"card_funding", funding_text(funding)}};
  return call(client, make_request(PayMethod::Post, "/v1/me/payments", std::move(body), idempotency_key),
              Auth::token, {201}, decode_payment_wire);
}

// Bound to the account that started the payment: after a switch of sign-in the call fails with
// `account_changed` and the card token is not sent.
[[nodiscard]] PayResult<WirePayment> submit_card_token(PayClient& client, const std::string& expected_account,
                                                       const std::string& payment_id,
                                                       const CardSubmit& submit,
                                                       const std::string& payer_email,
                                                       const std::string& idempotency_key) {
  QLM_PAY_CHECK(is_uuid_form(payment_id));
  nlohmann::json body = {{"token", submit.token},
                         {"payment_method_id", submit.payment_method_id},
                         {"issuer_id", submit.issuer_id},
                         {"installments", submit.installments},
                         {"payer_email", payer_email}};
  return call(client,
              make_request(PayMethod::Post, "/v1/me/payments/" + payment_id + "/card", std::move(body),
                           idempotency_key),
              Auth::bound, {200, 201}, decode_payment_wire, expected_account);
}

// Posts an empty JSON object as the body. The answer is decoded in two steps, wire form and then
// view, so a body that fails either one is an error even though the service accepted the cancel.
[[nodiscard]] PayResult<PaymentView> cancel_payment(PayClient& client, const std::string& payment_id) {
  QLM_PAY_CHECK(is_uuid_form(payment_id));
  return call(
      client,
      make_request(PayMethod::Post, "/v1/me/payments/" + payment_id + "/cancel", nlohmann::json::object()),
      Auth::token, {200}, [](std::string_view body) -> PayResult<PaymentView> {
        auto wire = decode_payment_wire(body);
        if (!wire) return std::unexpected(std::move(wire.error()));
        return decode_payment(*wire);
      });
}

[[nodiscard]] PayResult<std::optional<WalletLinkView>> get_usdt_wallet(PayClient& client) {
  auto sent =
      client.send_pay_request_authorized(make_request(PayMethod::Get, "/v1/me/usdt-wallet"), std::nullopt);
  if (!sent) return std::unexpected(std::move(sent.error()));
  // No linked wallet is a normal answer here: success with an empty optional. It has to be caught
  // before `expect_status`, which accepts only 200.
  if (sent->status == 404) return std::optional<WalletLinkView>{};
  auto response = expect_status(std::move(*sent), {200});
  if (!response) return std::unexpected(std::move(response.error()));
  auto link = decode_usdt_wallet(response->body);
  if (!link) return std::unexpected(std::move(link.error()));
  return std::optional<WalletLinkView>(std::move(*link));
}

[[nodiscard]] PayResult<WalletLinkView> link_usdt_wallet(PayClient& client, const std::string& address) {
  auto link =
      call(client, make_request(PayMethod::Put, "/v1/me/usdt-wallet", nlohmann::json{{"address", address}}),
           Auth::token, {200}, decode_usdt_wallet);
  // The service must echo the address exactly as sent; a reply naming a different one is refused,
  // so the player is not shown a link they did not ask for.
  if (link && link->address != address) return std::unexpected(bad_response());
  return link;
}

// Does not go through `call`, as a 204 has no body to decode.
[[nodiscard]] PayResult<void> unlink_usdt_wallet(PayClient& client) {
  auto sent =
      client.send_pay_request_authorized(make_request(PayMethod::Delete, "/v1/me/usdt-wallet"), std::nullopt);
  if (!sent) return std::unexpected(std::move(sent.error()));
  // Only 204 says the wallet was unlinked; a 404 (a wallet the service does not know) is an error
  // answer like any other.
  auto response = expect_status(std::move(*sent), {204});
  if (!response) return std::unexpected(std::move(response.error()));
  return {};
}

[[nodiscard]] PayResult<UsdtIntent> get_usdt_intent(PayClient& client) {
  return call(client, make_request(PayMethod::Get, "/v1/me/usdt-donation-intent"), Auth::token, {200},
              decode_usdt_intent);
}

// The game id is used twice, in the path and again by the decoder, which receives it along with
// the body.
[[nodiscard]] PayResult<OffersView> list_conversion_offers(PayClient& client, const std::string& game_id) {
  QLM_PAY_CHECK(is_game_id_form(game_id));
  return call(client, make_request(PayMethod::Get, "/v1/games/" + game_id + "/conversion-offers"), Auth::open,
              {200}, [&](std::string_view body) { return decode_offers(body, game_id); });
}

[[nodiscard]] PayResult<Quote> create_conversion_quote(PayClient& client, const std::string& game_id,
                                                       const std::string& offer_id) {
  // Both ids travel in the JSON body, not in the path, so no form check is made here. The decoder
  // gets them too, next to the reply.
  nlohmann::json body = {{"game_id", game_id}, {"offer_id", offer_id}};
  return call(client, make_request(PayMethod::Post, "/v1/me/conversion-quotes", std::move(body)), Auth::token,
              {201}, [&](std::string_view reply) { return decode_quote(reply, game_id, offer_id); });
}

// Spends by quote id alone; game and offer were fixed when the quote was made. Both 200 and 202
// are accepted and decoded alike, so callers must read the conversion's state from the view
// instead of taking success as completion.
[[nodiscard]] PayResult<ConversionView> create_conversion(PayClient& client,
                                                          const std::string& expected_account,
                                                          const std::string& quote_id,
                                                          const std::string& idempotency_key) {
  nlohmann::json body = {{"quote_id", quote_id}, {"supporter_public", false}};
  return call(client, make_request(PayMethod::Post, "/v1/me/conversions", std::move(body), idempotency_key),
              Auth::bound, {200, 202}, decode_conversion, expected_account);
}

// Looks a conversion up by its id, for example one that `create_conversion` returned with a 202.
[[nodiscard]] PayResult<ConversionView> get_conversion(PayClient& client, const std::string& conversion_id) {
  QLM_PAY_CHECK(is_uuid_form(conversion_id));
  return call(client, make_request(PayMethod::Get, "/v1/me/conversions/" + conversion_id), Auth::token, {200},
              decode_conversion);
}

// Sent without a token, so tiers can be listed with nobody signed in.
[[nodiscard]] PayResult<TiersView> list_founder_tiers(PayClient& client, const std::string& game_id) {
  QLM_PAY_CHECK(is_game_id_form(game_id));
  return call(client, make_request(PayMethod::Get, "/v1/games/" + game_id + "/founder-tiers"), Auth::open,
              {200}, [&](std::string_view body) { return decode_founder_tiers(body, game_id); });
}

[[nodiscard]] PayResult<std::vector<MembershipView>> list_memberships(PayClient& client) {
  return call(client, make_request(PayMethod::Get, "/v1/me/founder-memberships"), Auth::token, {200},
              decode_memberships);
}

// The price the caller expects goes along with the tier, so the service can compare it with its
// own. Only 201 counts as activated.
[[nodiscard]] PayResult<MembershipView> activate_founder_membership(PayClient& client,
                                                                    const std::string& expected_account,
                                                                    const FounderRequest& request,
                                                                    const std::string& idempotency_key) {
  nlohmann::json body = {{"game_id", request.game_id},
                         {"tier_id", request.tier_id},
                         {"expected_price_credits", request.expected_price_credits},
                         {"supporter_public", false}};
  // Tests whether a choice was made, not what it was: an unset value leaves the key out, while an
  // explicit false is still sent.
  if (request.renews) body["renews"] = *request.renews;
  return call(client,
              make_request(PayMethod::Post, "/v1/me/founder-memberships", std::move(body), idempotency_key),
              Auth::bound, {201}, decode_membership_reply, expected_account);
}

}  // namespace qlm::pay
