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
  bool seeded = false;
  std::map<std::string, std::chrono::system_clock::time_point> opened;  // open PIX charge -> made at
};

// Every account's book, made at its first request.
struct PayBooks {
  std::mutex mutex;
  PayServiceFake::BookRules rules;
  std::map<std::string, std::shared_ptr<PayBook>> books;  // account id -> book
  std::uint64_t next_id = 0;                              // shared, so ids never repeat across books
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

namespace {

// The default wallet and the two history entries that end at its balance and sequence, so a
// seeded book's history and its balance agree from the first read.
void seed(PayBook& book) {
  const auto start = PayServiceFake::wallet();
  book.seeded = true;
  book.balance = start["balance_credits"].get<std::int64_t>();
  book.ledger_seq = start["ledger_seq"].get<std::uint64_t>();
  const auto entry = [&](std::uint64_t seq, std::int64_t delta, std::int64_t after) {
    auto e = PayServiceFake::ledger_entry(seq);
    e["entry_id"] = numbered_id("9b2f0c4e-7d1a-4e3b-8c5d-", seq);
    e["delta_credits"] = delta;
    e["balance_after_credits"] = after;
    return e;
  };
  const std::int64_t earlier = std::min<std::int64_t>(book.balance, 20);
  book.ledger = {entry(book.ledger_seq, book.balance - earlier, book.balance),
                 entry(book.ledger_seq - 1, earlier, earlier)};
}

// Pays an open charge and credits the book; the lock of the book is held.
void pay(PayBook& book, nlohmann::json& charge) {
  charge["state"] = "paid";
  charge["paid_at"] = utc_text(std::chrono::system_clock::now());
  book.opened.erase(charge["payment_id"].get<std::string>());
  add_entry(book, "donation", charge["credits"].get<std::int64_t>(), "");
}

// With a delay to pay after, the charges made that long ago are paid now, as a payer would
// have paid them; the lock of the book is held.
void pay_due(PayBook& book, std::chrono::milliseconds after) {
  if (after.count() <= 0) return;
  const auto now = std::chrono::system_clock::now();
  std::vector<std::string> due;
  for (const auto& [id, made] : book.opened)
    if (now - made >= after) due.push_back(id);
  for (const auto& id : due) {
    auto found = book.payments.find(id);
    if (found != book.payments.end() && found->second["state"] == "created")
      pay(book, found->second);
    else
      book.opened.erase(id);
  }
}

}  // namespace

void PayServiceFake::keep_book() { keep_book(BookRules{}); }

void PayServiceFake::keep_book(BookRules rules) {
  auto books = std::make_shared<PayBooks>();
  books->rules = std::move(rules);
  books_ = books;
  // The book of the request's account, made at its first request, with what is due paid.
  struct Held {
    std::shared_ptr<PayBook> book;
    std::unique_lock<std::mutex> lock;
  };
  const auto book_of = [this, books](const RecordedRequest& request) {
    const std::string account = account_of(request).value_or("");
    std::shared_ptr<PayBook> book;
    {
      std::lock_guard lock(books->mutex);
      auto& slot = books->books[account];
      if (!slot) {
        slot = std::make_shared<PayBook>();
        if (!books->rules.seeded || books->rules.seeded->contains(account)) seed(*slot);
      }
      book = slot;
    }
    Held held{book, std::unique_lock<std::mutex>(book->mutex)};
    pay_due(*book, books->rules.settle_after);
    return held;
  };
  const auto next_id = [books] {
    std::lock_guard lock(books->mutex);
    return ++books->next_id;
  };
  // Every route of the book answers only a signed-in player, as the defaults do.
  const auto player = [this](FakeHandler handler) {
    return [this, handler = std::move(handler)](const RecordedRequest& request) {
      if (!authorised(request)) return FakeReply::json(401, error_body("AUTH_UNAUTHORIZED"));
      return handler(request);
    };
  };
  on("GET", "/v1/me/wallet", player([book_of](const RecordedRequest& request) {
       auto [book, lock] = book_of(request);
       return json_reply(200, wallet_of(*book));
     }));
  on("GET", "/v1/me/wallet/ledger", player([book_of](const RecordedRequest& request) {
       auto [book, lock] = book_of(request);
       return json_reply(200, {{"items", book->ledger}});
     }));
  on("POST", "/v1/me/payments", player([book_of, next_id](const RecordedRequest& request) {
       const auto body = nlohmann::json::parse(request.body, nullptr, false);
       const auto id = numbered_id("6f1c2d3e-4b5a-4c6d-8e7f-", next_id());
       auto [book, lock] = book_of(request);
       // A card payment for the package, funding and mode asked, kept like a charge, so its status
       // and its cancel answer what it was.
       if (body.is_object() && body.value("method", "") == "card") {
         auto card = card_payment_for(body.value("package_id", ""), body.value("card_funding", ""),
                                      body.value("card_mode", ""), id);
         card["created_at"] = utc_text(std::chrono::system_clock::now());
         book->payments[id] = card;
         return json_reply(201, card);
       }
       auto charge = pix_payment(id);
       const auto now = std::chrono::system_clock::now();
       charge["created_at"] = utc_text(now);
       charge["expires_at"] = utc_text(now + std::chrono::minutes(30));
       book->payments[id] = charge;
       book->opened[id] = now;
       return json_reply(201, charge);
     }));
  on("GET", "/v1/me/payments", player([book_of](const RecordedRequest& request) {
       auto [book, lock] = book_of(request);
       nlohmann::json items = nlohmann::json::array();
       for (const auto& [id, p] : book->payments) items.push_back(p);
       return json_reply(200, {{"items", items}});
     }));
  on_prefix("GET", "/v1/me/payments/", player([book_of](const RecordedRequest& request) {
              auto [book, lock] = book_of(request);
              const auto id = request.path.substr(std::string("/v1/me/payments/").size());
              auto found = book->payments.find(id);
              if (found == book->payments.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              return json_reply(200, found->second);
            }));
  // Cancelling an open charge ends it, as the defaults answer ("expired"); a card token pays a
  // card payment at once and credits it, as the defaults answer ("paid").
  on_prefix("POST", "/v1/me/payments/", player([book_of](const RecordedRequest& request) {
              const std::string base = "/v1/me/payments/";
              const auto& path = request.path;
              const bool card = path.ends_with("/card");
              if (!card && !path.ends_with("/cancel")) return FakeReply::json(404, error_body("NOT_FOUND"));
              const auto id = path.substr(base.size(), path.size() - base.size() - (card ? 5 : 7));
              auto [book, lock] = book_of(request);
              auto found = book->payments.find(id);
              if (found == book->payments.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              if (card) {
                const auto body = nlohmann::json::parse(request.body, nullptr, false);
                if (found->second["method"] != "card" || !body.is_object())
                  return FakeReply::json(404, error_body("NOT_FOUND"));
                if (found->second["state"] == "created") {
                  found->second["card"]["installments"] = body.value("installments", 1);
                  pay(*book, found->second);
                }
                return json_reply(200, found->second);
              }
              if (found->second["state"] != "created")
                return FakeReply::json(409, error_body("PAYMENT_NOT_CANCELLABLE"));
              found->second["state"] = "expired";
              book->opened.erase(id);
              return json_reply(200, found->second);
            }));
  const auto convert = player([book_of, next_id](const RecordedRequest& request) {
    const auto key = request.header("idempotency-key").value_or("");
    const auto number = next_id();
    auto [book, lock] = book_of(request);
    if (auto again = book->spend_keys.find(key); !key.empty() && again != book->spend_keys.end())
      return json_reply(202, book->conversions[again->second]);
    auto conversion = PayServiceFake::conversion();
    const auto credits = conversion["credits"].get<std::int64_t>();
    if (book->balance < credits)
      return FakeReply::json(409, error_body("INSUFFICIENT_CREDITS", {{"balance_credits", book->balance}}));
    conversion["conversion_id"] = numbered_id("0a1b2c3d-4e5f-4a6b-9c7d-", number);
    conversion["created_at"] = utc_text(std::chrono::system_clock::now());
    add_entry(*book, "conversion", -credits, game_id);
    const auto id = conversion["conversion_id"].get<std::string>();
    book->conversions[id] = conversion;
    if (!key.empty()) book->spend_keys[key] = id;
    return json_reply(202, conversion);
  });
  on("POST", "/v1/me/conversions", convert);
  // A conversion is delivered once it is read again.
  on_prefix("GET", "/v1/me/conversions/", player([book_of](const RecordedRequest& request) {
              auto [book, lock] = book_of(request);
              const auto id = request.path.substr(std::string("/v1/me/conversions/").size());
              auto found = book->conversions.find(id);
              if (found == book->conversions.end()) return FakeReply::json(404, error_body("NOT_FOUND"));
              if (found->second["state"] == "pending") {
                found->second["state"] = "delivered";
                found->second["delivered_at"] = utc_text(std::chrono::system_clock::now());
              }
              return json_reply(200, found->second);
            }));
  // A founder term only in a seeded book: a new account has bought none.
  on("GET", "/v1/me/founder-memberships", player([this, book_of](const RecordedRequest& request) {
       bool seeded;
       {
         auto [book, lock] = book_of(request);
         seeded = book->seeded;
       }
       if (!seeded) return json_reply(200, {{"items", nlohmann::json::array()}, {"next_cursor", nullptr}});
       bool live;
       {
         std::lock_guard lock(charge_mutex_);
         live = live_times_;
       }
       if (live) return live_memberships(request);
       return json_reply(200, {{"items", {membership()}}, {"next_cursor", "abc"}});
     }));
  // The default routes of the fixed ids would answer before the book's prefix routes.
  on("GET", std::string("/v1/me/conversions/") + conversion_id,
     [](const RecordedRequest&) { return FakeReply::json(404, error_body("NOT_FOUND")); });
  on("GET", std::string("/v1/me/payments/") + payment_id,
     [](const RecordedRequest&) { return FakeReply::json(404, error_body("NOT_FOUND")); });
}

nlohmann::json PayServiceFake::settle_charge(const std::string& payment_id) {
  if (!books_) return nullptr;
  std::vector<std::shared_ptr<PayBook>> books;
  {
    std::lock_guard lock(books_->mutex);
    for (const auto& [account, book] : books_->books) books.push_back(book);
  }
  // Without an id: the newest open charge of any book (ids are numbered in order).
  std::shared_ptr<PayBook> owner;
  std::string chosen;
  for (const auto& book : books) {
    std::lock_guard lock(book->mutex);
    for (const auto& [id, p] : book->payments) {
      // Charges are PIX charges: a card payment is paid only by its token.
      if (p["state"] != "created" || p["method"] != "pix") continue;
      if (payment_id.empty() ? id > chosen : id == payment_id) {
        owner = book;
        chosen = id;
      }
    }
  }
  if (!owner) return nullptr;
  std::lock_guard lock(owner->mutex);
  auto& charge = owner->payments[chosen];
  if (charge["state"] != "created") return nullptr;
  pay(*owner, charge);
  return charge;
}

}  // namespace qlm::fakes
