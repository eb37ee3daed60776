/*
 * Sets up the payment service's default routes and builds the JSON records they answer. Player
 * routes check the bearer against `tokens_` on every request before anything else; the catalogue
 * routes skip that check. Many replies are fixed when the fake is constructed, but the payment
 * routes read and write `made_` under `charge_mutex_`, so a status read or a cancel reflects the
 * last creation. Switching to live times registers some of the same paths again with handlers that
 * compute their dates per request. The static record builders also supply the starting values for
 * the account books, so their keys and numbers matter beyond these routes.
 */
#include "fakes/pay_service.hpp"

#include <chrono>
#include <ctime>

#include "fakes/pix_brcode.hpp"
#include "fakes/utc_text.hpp"

namespace qlm::fakes {
namespace {

// Kept in hours so that multiples such as `28 * kDay` stay chrono durations, which `utc_text`
// takes as an offset from the current time.
constexpr std::chrono::hours kDay{24};

}  // namespace

PayServiceFake::PayServiceFake(Scheme scheme) : FakeService(scheme) {
  on_player("GET", "/v1/me/wallet", 200, wallet());
  // Newest first: sequence 2 ends at a balance of 20 and sequence 1 at 10, so the two entries
  // follow on from each other.
  on_player("GET", "/v1/me/wallet/ledger", 200, {{"items", {ledger_entry(2), ledger_entry(1)}}});
  on_player("GET", "/v1/me/payments", 200, {{"items", {pix_payment()}}});
  // A card payment for a card request (its package's card price), a PIX charge otherwise.
  on("POST", "/v1/me/payments", [this](const RecordedRequest& request) {
    // Checked before the payment is created, so a refused request leaves `made_` as it was.
    if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
    return create_payment(request);
  });
  on("GET", std::string("/v1/me/payments/") + payment_id, [this](const RecordedRequest& request) {
    if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
    // Looked up per request rather than captured, so the reply follows the latest creation or
    // cancel; before any creation it is the default PIX charge.
    return FakeReply::json(200, made_payment().dump());
  });
  // Built once here, so the reply is the same whatever was created before: 10 credits for 1100
  // cents, of which 100 are the fee. It does not touch `made_`.
  auto paid_card = card_payment_for("d10", "credit", "mp_test");
  paid_card["state"] = "paid";
  paid_card["paid_at"] = "2026-01-02T03:05:05Z";
  on_player("POST", std::string("/v1/me/payments/") + payment_id + "/card", 200, paid_card);
  // Cancelling ends the payment that was made ("expired"), whatever its method.
  on("POST", std::string("/v1/me/payments/") + payment_id + "/cancel",
     [this](const RecordedRequest& request) {
       if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
       // `made_payment` takes and releases `charge_mutex_` itself, so the lock below can only be
       // taken after it returns; the mutex is not recursive.
       auto cancelled = made_payment();
       cancelled["state"] = "expired";
       {
         std::lock_guard lock(charge_mutex_);
         // With no payment created yet, the reply still says "expired" but nothing is stored, and
         // the next status read answers the default open charge again.
         if (made_) made_ = cancelled;  // read again, it stays ended
       }
       return FakeReply::json(200, cancelled.dump());
     });
  on_player("GET", "/v1/me/usdt-wallet", 200, usdt_wallet());
  on_player("PUT", "/v1/me/usdt-wallet", 200, usdt_wallet());
  // The null body makes `on_player` send an empty text instead of the word "null", as a 204
  // carries no content.
  on_player("DELETE", "/v1/me/usdt-wallet", 204, nullptr);
  on_player("GET", "/v1/me/usdt-donation-intent", 200, usdt_intent());
  on_player("POST", "/v1/me/conversion-quotes", 201, quote());
  on_player("POST", "/v1/me/conversions", 202, conversion());
  on_player("GET", std::string("/v1/me/conversions/") + conversion_id, 200, conversion());
  on_player("GET", "/v1/me/founder-memberships", 200, {{"items", {membership()}}, {"next_cursor", "abc"}});
  on_player("POST", "/v1/me/founder-memberships", 201, membership());
  // Public calls: no token needed.
  on("GET", "/v1/donation-packages",
     [](const RecordedRequest&) { return FakeReply::json(200, packages().dump()); });
  on("GET", std::string("/v1/games/") + game_id + "/conversion-offers",
     [](const RecordedRequest&) { return FakeReply::json(200, offers().dump()); });
  on("GET", std::string("/v1/games/") + game_id + "/founder-tiers",
     [](const RecordedRequest&) { return FakeReply::json(200, tiers().dump()); });
}

void PayServiceFake::accept_token(const std::string& token, const std::string& account_id) {
  std::lock_guard lock(tokens_mutex_);
  // Accepting a token a second time moves it to the new account. Tokens accepted without an
  // account all stand for the empty id, and so share one book when books are kept.
  tokens_[token] = account_id;
}

void PayServiceFake::revoke_tokens() {
  std::lock_guard lock(tokens_mutex_);
  // Only the bearers go: payments and books stay, and a token accepted afterwards for the same
  // account reaches the same book.
  tokens_.clear();
}

bool PayServiceFake::authorised(const RecordedRequest& request) const {
  const auto header = request.header("authorization");
  // `rfind` from position 0 matches only at the start of the header. The prefix is case-sensitive
  // and seven characters long, hence `substr(7)` for the token.
  if (!header || header->rfind("Bearer ", 0) != 0) return false;
  std::lock_guard lock(tokens_mutex_);
  return tokens_.count(header->substr(7)) != 0;
}

// Tells an unknown bearer (no value) from one accepted without an account (an empty string). The
// books' routes check `authorised` first and then treat both as the empty account id.
std::optional<std::string> PayServiceFake::account_of(const RecordedRequest& request) const {
  const auto header = request.header("authorization");
  if (!header || header->rfind("Bearer ", 0) != 0) return std::nullopt;
  std::lock_guard lock(tokens_mutex_);
  auto found = tokens_.find(header->substr(7));
  if (found == tokens_.end()) return std::nullopt;
  return found->second;
}

void PayServiceFake::on_player(const std::string& method, const std::string& path, int status,
                               nlohmann::json body) {
  // The handler owns its copy of the body, so every request gets the same record, while the bearer
  // is checked anew each time and a revoked token is refused at once.
  on(method, path, [this, status, body = std::move(body)](const RecordedRequest& request) {
    if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
    FakeReply reply = FakeReply::json(status, body.is_null() ? std::string() : body.dump());
    return reply;
  });
}

// Also the base of both card builders, which override what differs. The dates are fixed; callers
// that need current ones overwrite `created_at` and `expires_at`.
nlohmann::json PayServiceFake::pix_payment(const std::string& id) {
  return {{"payment_id", id},
          {"state", "created"},
          {"package_id", "d10"},
          {"credits", 10},
          {"method", "pix"},
          {"amount_cents", 1000},
          {"fee_cents", 0},
          {"created_at", "2026-01-02T03:04:05Z"},
          {"pix_copia_cola", pix_brcode()},
          {"expires_at", "2026-01-02T04:04:05.123+00:00"}};
}

nlohmann::json PayServiceFake::card_payment(const std::string& id) {
  auto p = pix_payment(id);
  p["method"] = "card";
  p.erase("pix_copia_cola");
  p["card"] = {{"card_mode", "mp_test"}, {"funding", "credit"}, {"installments", 3}};
  return p;
}

// Starts from the PIX record and takes the price from the matching card offer: "d10" with "debit"
// gives 1100 cents and a fee of 100. When no offer matches, the PIX figures remain (10 credits,
// 1000 cents, no fee) under the package id that was asked for.
nlohmann::json PayServiceFake::card_payment_for(const std::string& package_id, const std::string& funding,
                                                const std::string& card_mode, const std::string& id) {
  auto p = pix_payment(id);
  p.erase("pix_copia_cola");
  p["method"] = "card";
  p["package_id"] = package_id;
  const auto list = packages();
  for (const auto& item : list["items"]) {
    // The PIX offer shares the id "d10", so the method has to match too. It has no `card_funding`,
    // which is why that key is read with a default: `operator[]` on a const object needs the key
    // to exist.
    if (item["method"] == "card" && item["package_id"] == package_id &&
        item.value("card_funding", "") == funding) {
      p["credits"] = item["credits"];
      p["amount_cents"] = item["amount_cents"];
      p["fee_cents"] = item["fee_cents"];
    }
  }
  // Installments stay null until a card token is posted; the book's card route then fills them in.
  p["card"] = {{"card_mode", card_mode}, {"funding", funding}, {"installments", nullptr}};
  return p;
}

// Already paid when built, at 100 cents a credit: 25 credits give 2500 cents and the amount
// "25.000000".
nlohmann::json PayServiceFake::usdt_payment(const std::string& id, std::uint64_t credits) {
  return {{"payment_id", id},
          {"state", "paid"},
          {"package_id", "usdt"},
          {"credits", credits},
          {"method", "usdt_trc20"},
          {"amount_cents", credits * 100},
          {"fee_cents", 0},
          {"created_at", "2026-01-02T03:04:05Z"},
          {"usdt",
           {{"network", "tron"},
            {"tx_hash", std::string(64, 'a')},
            {"from_address", tron_address},
            {"amount", std::to_string(credits) + ".000000"}}}};
}

// `seed` starts a book from this balance and sequence: 120 and 7 become entry 7 (+100, ending at
// 120) above entry 6 (+20, ending at 20).
nlohmann::json PayServiceFake::wallet() {
  return {
      {"balance_credits", 120}, {"hold", false}, {"ledger_seq", 7}, {"updated_at", "2026-01-02T03:04:05Z"}};
}

// The balance is derived from the sequence at 10 credits an entry. The entry id is the same for
// every sequence, so `seed` replaces it to keep a book's entries distinct.
nlohmann::json PayServiceFake::ledger_entry(std::uint64_t seq) {
  return {{"entry_id", "9b2f0c4e-7d1a-4e3b-8c5d-6a7b8c9d0e1f"},
          {"seq", seq},
          {"kind", "donation"},
          {"delta_credits", 10},
          {"balance_after_credits", 10 * seq},
          {"created_at", "2026-01-02T03:04:05Z"}};
}

// One package id appears three times; method and funding together pick the offer.
// `card_payment_for` reads its prices here, so a change also alters card payments.
nlohmann::json PayServiceFake::packages() {
  return {
      {"items",
       {{{"package_id", "d10"}, {"credits", 10}, {"method", "pix"}, {"amount_cents", 1000}, {"fee_cents", 0}},
        {{"package_id", "d10"},
         {"credits", 10},
         {"method", "card"},
         {"amount_cents", 1100},
         {"fee_cents", 100},
         {"card_funding", "credit"}},
        {{"package_id", "d10"},
         {"credits", 10},
         {"method", "card"},
         {"amount_cents", 1100},
         {"fee_cents", 100},
         {"card_funding", "debit"},
         {"max_installments", 1}}}},
      {"card_enabled", true},
      {"monthly_cap_credits", 500},
      {"max_open_charges", 3},
      {"card_mode", "mp_test"}};
}

nlohmann::json PayServiceFake::usdt_wallet(const std::string& address) {
  return {{"address", address}, {"network", "tron"}, {"linked_at", "2026-01-02T03:04:05Z"}};
}

nlohmann::json PayServiceFake::usdt_intent() {
  return {{"network", "tron"},
          {"token", "USDT"},
          {"token_contract", "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"},
          {"receive_address", deposit_address},
          {"from_address", tron_address},
          {"min_amount", "5.000000"},
          {"credits_per_usdt", 1},
          {"suggested_amounts", {10, 25}},
          {"monthly_cap_credits", 1000},
          {"month_remaining_credits", 900}};
}

nlohmann::json PayServiceFake::offers() {
  return {{"game_id", game_id},
          {"currency", "platinum"},
          {"table_version", 3},
          {"offers", {{{"offer_id", "coins-100"}, {"credits", 10}, {"quantity", 100}}}}};
}

// Only the offer id follows the argument; credits and quantity stay those of "coins-100", matching
// `offers` and `conversion`.
nlohmann::json PayServiceFake::quote(const std::string& offer_id) {
  return {{"quote_id", "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"},
          {"game_id", game_id},
          {"offer_id", offer_id},
          {"table_version", 3},
          {"credits", 10},
          {"currency", "platinum"},
          {"quantity", 100},
          {"expires_at", "2026-01-02T03:14:05Z"}};
}

// The book's conversion route copies this record and debits its `credits`, so a seeded balance of
// 120 drops to 110. It must start as "pending" for the later read to deliver it.
nlohmann::json PayServiceFake::conversion() {
  return {{"conversion_id", conversion_id},
          {"game_id", game_id},
          {"offer_id", "coins-100"},
          {"credits", 10},
          {"currency", "platinum"},
          {"quantity", 100},
          {"state", "pending"},
          {"created_at", "2026-01-02T03:04:05Z"}};
}

nlohmann::json PayServiceFake::tiers() {
  return {{"game_id", game_id},
          {"activation_open", true},
          {"tiers",
           {{{"tier_id", "gold"}, {"rank", 2}, {"price_credits", 200}, {"term_days", 30}},
            {{"tier_id", "silver"}, {"rank", 1}, {"price_credits", 100}, {"term_days", 30}}}}};
}

// Matches the silver tier in `tiers`: 100 credits, rank 1, and 30 days from 2 January to 1
// February.
nlohmann::json PayServiceFake::membership() {
  return {{"membership_id", membership_id},
          {"game_id", game_id},
          {"tier_id", "silver"},
          {"rank", 1},
          {"price_credits", 100},
          {"state", "active"},
          {"starts_at", "2026-01-02T03:04:05Z"},
          {"ends_at", "2026-02-01T03:04:05Z"}};
}

void PayServiceFake::answer(const std::string& method, const std::string& path, int status,
                            nlohmann::json body) {
  on_player(method, path, status, std::move(body));
}

void PayServiceFake::use_live_times() {
  // The live handlers do not check the bearer themselves, so they have to be registered through
  // this wrapper.
  const auto player = [this](FakeReply (PayServiceFake::*reply)(const RecordedRequest&)) {
    return [this, reply](const RecordedRequest& request) {
      if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
      return (this->*reply)(request);
    };
  };
  {
    // `create_payment` reads the flag under the same mutex. Its route is not registered again
    // below, so the flag alone switches new PIX charges to clock times.
    std::lock_guard lock(charge_mutex_);
    live_times_ = true;
  }
  on("GET", std::string("/v1/me/payments/") + payment_id, player(&PayServiceFake::live_charge_reply));
  on("GET", "/v1/me/payments", player(&PayServiceFake::live_charges));
  on("GET", "/v1/me/founder-memberships", player(&PayServiceFake::live_memberships));
  on("POST", "/v1/me/founder-memberships", player(&PayServiceFake::live_activation));
}

// Returns a copy, so the caller can change it without the lock. Must not be called with
// `charge_mutex_` held.
nlohmann::json PayServiceFake::made_payment() {
  std::lock_guard lock(charge_mutex_);
  return made_ ? *made_ : pix_payment();
}

FakeReply PayServiceFake::create_payment(const RecordedRequest& request) {
  // With exceptions off, a malformed or empty body parses to a discarded value, which is no
  // object, and so yields a PIX charge.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_object() && body.value("method", "") == "card") {
    auto card = card_payment_for(body.value("package_id", ""), body.value("card_funding", ""),
                                 body.value("card_mode", ""));
    std::lock_guard lock(charge_mutex_);
    made_ = card;
    return FakeReply::json(201, card.dump());
  }
  auto charge = pix_payment();
  std::lock_guard lock(charge_mutex_);
  // Stored before the live times are written, so `made_` keeps the fixed dates while the reply and
  // `live_charge_` carry the current ones.
  made_ = charge;
  if (live_times_) {
    charge["created_at"] = utc_text(std::chrono::seconds(0));
    charge["expires_at"] = utc_text(std::chrono::minutes(30));
    live_charge_ = charge;
  }
  return FakeReply::json(201, charge.dump());
}

nlohmann::json PayServiceFake::live_charge() {
  std::lock_guard lock(charge_mutex_);
  if (live_charge_) return *live_charge_;
  // With no live charge created yet, one is made up on each read, five minutes into its 30-minute
  // window. It moves with the clock, so it always has 25 minutes left.
  auto charge = pix_payment();
  charge["created_at"] = utc_text(-std::chrono::minutes(5));
  charge["expires_at"] = utc_text(std::chrono::minutes(25));
  return charge;
}

FakeReply PayServiceFake::live_charge_reply(const RecordedRequest&) {
  return FakeReply::json(200, live_charge().dump());
}

FakeReply PayServiceFake::live_charges(const RecordedRequest&) {
  return FakeReply::json(200, nlohmann::json{{"items", {live_charge()}}}.dump());
}

// The 30-day term is recomputed per request, two days gone and 28 to run. The book's membership
// route calls this too, after releasing `charge_mutex_`.
FakeReply PayServiceFake::live_memberships(const RecordedRequest&) {
  auto term = membership();
  term["starts_at"] = utc_text(-2 * kDay);
  term["ends_at"] = utc_text(28 * kDay);
  return FakeReply::json(200, nlohmann::json{{"items", {term}}, {"next_cursor", "abc"}}.dump());
}

// The new term exists only in this reply; nothing is stored, so the membership list does not
// change.
FakeReply PayServiceFake::live_activation(const RecordedRequest&) {
  auto term = membership();
  term["starts_at"] = utc_text(std::chrono::seconds(0));
  term["ends_at"] = utc_text(30 * kDay);
  return FakeReply::json(201, term.dump());
}

std::string PayServiceFake::error_body(const std::string& code, nlohmann::json details) {
  nlohmann::json body = {{"code", code}};
  // Null details leave the key out altogether, so a plain error is just its code.
  if (!details.is_null()) body["details"] = std::move(details);
  return body.dump();
}

}  // namespace qlm::fakes
