// The payment fake's book: the player's balance, ledger, charges and conversions, kept while the
// fake runs, for the demo network and the tests that follow a spend to its end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "fakes/pay_service.hpp"
#include "fakes/utc_text.hpp"

namespace qlm::fakes {

struct PayBook {
  std::mutex mutex;
  std::int64_t balance = 0;
  std::uint64_t ledger_seq = 0;
  nlohmann::json ledger = nlohmann::json::array();  // newest first
  std::map<std::string, nlohmann::json> payments;
  std::map<std::string, nlohmann::json> conversions;
  std::map<std::string, std::string> spend_keys;  // idempotency key -> conversion id
  std::uint64_t next_id = 0;
};

namespace {

// Ids of the book's own records: the form of the defaults, numbered.
std::string numbered_id(const char* prefix, std::uint64_t n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%012llx", prefix, static_cast<unsigned long long>(n));
  return text;
}

void add_entry(PayBook& book, const std::string& kind, std::int64_t delta, const std::string& game) {
  book.balance += delta;
  book.ledger_seq += 1;
  nlohmann::json entry = {{"entry_id", numbered_id("9b2f0c4e-7d1a-4e3b-8c5d-", book.ledger_seq)},
                          {"seq", book.ledger_seq},
                          {"kind", kind},
                          {"delta_credits", delta},
                          {"balance_after_credits", book.balance},
                          {"created_at", utc_text(std::chrono::system_clock::now())}};
  if (!game.empty()) entry["game_id"] = game;
  book.ledger.insert(book.ledger.begin(), std::move(entry));
}

nlohmann::json wallet_of(const PayBook& book) {
  return {{"balance_credits", book.balance},
          {"hold", false},
          {"ledger_seq", book.ledger_seq},
          {"updated_at", utc_text(std::chrono::system_clock::now())}};
}

FakeReply json_reply(int status, const nlohmann::json& body) { return FakeReply::json(status, body.dump()); }

}  // namespace

void PayServiceFake::keep_book() {
  auto book = std::make_shared<PayBook>();
  {
    const auto start = wallet();
    book->balance = start["balance_credits"].get<std::int64_t>();
    book->ledger_seq = start["ledger_seq"].get<std::uint64_t>();
    // The history's last two entries end at the starting balance and sequence, so the wallet's
    // history and its balance agree from the first read.
    const auto entry = [&](std::uint64_t seq, std::int64_t delta, std::int64_t after) {
      auto e = ledger_entry(seq);
      e["entry_id"] = numbered_id("9b2f0c4e-7d1a-4e3b-8c5d-", seq);
      e["delta_credits"] = delta;
      e["balance_after_credits"] = after;
      return e;
    };
    const std::int64_t earlier = std::min<std::int64_t>(book->balance, 20);
    book->ledger = {entry(book->ledger_seq, book->balance - earlier, book->balance),
                    entry(book->ledger_seq - 1, earlier, earlier)};
  }
  book_ = book;
  // Every route of the book answers only a signed-in player, as the defaults do.
  const auto player = [this](FakeHandler handler) {
    return [this, handler = std::move(handler)](const RecordedRequest& request) {
      if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
      return handler(request);
    };
  };
  on("GET", "/v1/me/wallet", player([book](const RecordedRequest&) {
       std::lock_guard lock(book->mutex);
       return json_reply(200, wallet_of(*book));
     }));
  on("GET", "/v1/me/wallet/ledger", player([book](const RecordedRequest&) {
       std::lock_guard lock(book->mutex);
       return json_reply(200, {{"items", book->ledger}});
     }));
  on("POST", "/v1/me/payments", player([book](const RecordedRequest& request) {
       const auto body = nlohmann::json::parse(request.body, nullptr, false);
       if (body.is_object() && body.value("method", "") == "card") return json_reply(201, card_payment_for("d10", "credit", "mp_test"));
       std::lock_guard lock(book->mutex);
       auto charge = pix_payment(numbered_id("6f1c2d3e-4b5a-4c6d-8e7f-", ++book->next_id));
       charge["created_at"] = utc_text(std::chrono::system_clock::now());
       charge["expires_at"] = utc_text(std::chrono::system_clock::now() + std::chrono::minutes(30));
       book->payments[charge["payment_id"].get<std::string>()] = charge;
       return json_reply(201, charge);
     }));
  on("GET", "/v1/me/payments", player([book](const RecordedRequest&) {
       std::lock_guard lock(book->mutex);
       nlohmann::json items = nlohmann::json::array();
       for (const auto& [id, p] : book->payments) items.push_back(p);
       return json_reply(200, {{"items", items}});
     }));
  on_prefix("GET", "/v1/me/payments/", player([book](const RecordedRequest& request) {
              std::lock_guard lock(book->mutex);
              const auto id = request.path.substr(std::string("/v1/me/payments/").size());
              auto found = book->payments.find(id);
              if (found == book->payments.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              return json_reply(200, found->second);
            }));
  // Cancelling an open charge ends it, as the defaults answer ("expired").
  on_prefix("POST", "/v1/me/payments/", player([book](const RecordedRequest& request) {
              const std::string base = "/v1/me/payments/";
              const std::string tail = "/cancel";
              const auto& path = request.path;
              if (!path.ends_with(tail)) return FakeReply::json(404, error_body("NOT_FOUND"));
              const auto id = path.substr(base.size(), path.size() - base.size() - tail.size());
              std::lock_guard lock(book->mutex);
              auto found = book->payments.find(id);
              if (found == book->payments.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              if (found->second["state"] != "created") return FakeReply::json(409, error_body("PAYMENT_NOT_CANCELLABLE"));
              found->second["state"] = "expired";
              return json_reply(200, found->second);
            }));
  const auto convert = player([book](const RecordedRequest& request) {
    const auto key = request.header("idempotency-key").value_or("");
    std::lock_guard lock(book->mutex);
    if (auto again = book->spend_keys.find(key); !key.empty() && again != book->spend_keys.end())
      return json_reply(202, book->conversions[again->second]);
    auto conversion = PayServiceFake::conversion();
    const auto credits = conversion["credits"].get<std::int64_t>();
    if (book->balance < credits)
      return FakeReply::json(409, error_body("INSUFFICIENT_CREDITS", {{"balance_credits", book->balance}}));
    conversion["conversion_id"] = numbered_id("0a1b2c3d-4e5f-4a6b-9c7d-", ++book->next_id);
    conversion["created_at"] = utc_text(std::chrono::system_clock::now());
    add_entry(*book, "conversion", -credits, game_id);
    const auto id = conversion["conversion_id"].get<std::string>();
    book->conversions[id] = conversion;
    if (!key.empty()) book->spend_keys[key] = id;
    return json_reply(202, conversion);
  });
  on("POST", "/v1/me/conversions", convert);
  // A conversion is delivered once it is read again.
  on_prefix("GET", "/v1/me/conversions/", player([book](const RecordedRequest& request) {
              std::lock_guard lock(book->mutex);
              const auto id = request.path.substr(std::string("/v1/me/conversions/").size());
              auto found = book->conversions.find(id);
              if (found == book->conversions.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              if (found->second["state"] == "pending") {
                found->second["state"] = "delivered";
                found->second["delivered_at"] = utc_text(std::chrono::system_clock::now());
              }
              return json_reply(200, found->second);
            }));
  // The default routes of the fixed ids would answer before the book's prefix routes.
  on("GET", std::string("/v1/me/conversions/") + conversion_id,
     [](const RecordedRequest&) { return FakeReply::json(404, error_body("NOT_FOUND")); });
  on("GET", std::string("/v1/me/payments/") + payment_id,
     [](const RecordedRequest&) { return FakeReply::json(404, error_body("NOT_FOUND")); });
}

nlohmann::json PayServiceFake::settle_charge(const std::string& payment_id) {
  if (!book_) return nullptr;
  std::lock_guard lock(book_->mutex);
  auto found = book_->payments.find(payment_id);
  // Without an id: the newest open charge (ids are numbered in order).
  if (payment_id.empty())
    for (auto it = book_->payments.begin(); it != book_->payments.end(); ++it)
      if (it->second["state"] == "created") found = it;
  if (found == book_->payments.end() || found->second["state"] != "created") return nullptr;
  found->second["state"] = "paid";
  found->second["paid_at"] = utc_text(std::chrono::system_clock::now());
  add_entry(*book_, "donation", found->second["credits"].get<std::int64_t>(), "");
  return found->second;
}

}  // namespace qlm::fakes
