#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fakes/fake_service.hpp"

namespace qlm::fakes {

// A stand-in for the payment service. Every call of the client has a default handler that
// answers a valid record; scripted replies (FakeService::script) take precedence, so a test can
// answer anything. Calls under /v1/me/ need a bearer from `accept_token`, else 401
// AUTH_UNAUTHORIZED. Every request is recorded with its headers and body.
class PayServiceFake : public FakeService {
 public:
  // Ids the default handlers answer for.
  static constexpr const char* payment_id = "6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab";
  static constexpr const char* conversion_id = "0a1b2c3d-4e5f-4a6b-9c7d-8e9fa0b1c2d3";
  static constexpr const char* membership_id = "11111111-2222-4333-a444-555555555555";
  // A valid TRON address (base58check), the player's linked wallet.
  static constexpr const char* tron_address = "TMLfm7fpizjZpuDAoVk2cdxyX6VVMez65X";
  // The launcher's built-in USDT deposit address, which a true intent names.
  static constexpr const char* deposit_address = "TLYVcEkukp1RvQhnYfoThFsRj9ZHPEDYcV";
  static constexpr const char* game_id = "gravewind";

  explicit PayServiceFake(Scheme scheme = Scheme::Https);

  // A bearer the service accepts, standing for that account (whose book it reads when the
  // service keeps books).
  void accept_token(const std::string& token, const std::string& account_id = {});
  void revoke_tokens();
  // From now on the route answers this for a signed-in player (a standing reply, unlike `script`).
  void answer(const std::string& method, const std::string& path, int status, nlohmann::json body);
  // From now on the times of new PIX charges and founder terms follow the clock, as a live
  // service's do (the demo network): a charge created now expires in 30 minutes, the player's
  // term began two days ago and runs 28 more, an activation runs 30 days from now.
  void use_live_times();

  // From now on the service keeps a book per account (the account its bearer stands for) as the
  // real one does: a new PIX charge stays open for 30 minutes until `settle_charge` pays it and
  // credits its credits, or until `settle_after` has passed since it was made, when that is not
  // zero; a conversion takes its credits off the balance with a ledger entry and is delivered when
  // it is next read; a spend sent again with the same idempotency key answers what it did the
  // first time. A book starts from the default wallet, ledger and founder term when `seeded` is
  // absent or names its account, else empty: no credits, no history, no charge, no term.
  struct BookRules {
    std::optional<std::set<std::string>> seeded;
    std::chrono::milliseconds settle_after{0};
  };
  void keep_book(BookRules rules);
  void keep_book();
  // Pays an open charge of the books (the newest one for an empty id) and credits its wallet; the
  // payment as the service now answers it, or null when no book holds such an open charge.
  nlohmann::json settle_charge(const std::string& payment_id);

  // Valid records as the service writes them.
  static nlohmann::json pix_payment(const std::string& id = payment_id);
  static nlohmann::json card_payment(const std::string& id = payment_id);
  // A created card payment at the price of the package's card offer for that funding.
  static nlohmann::json card_payment_for(const std::string& package_id, const std::string& funding,
                                         const std::string& card_mode, const std::string& id = payment_id);
  static nlohmann::json usdt_payment(const std::string& id, std::uint64_t credits = 25);
  static nlohmann::json wallet();
  static nlohmann::json ledger_entry(std::uint64_t seq);
  static nlohmann::json packages();
  static nlohmann::json usdt_wallet(const std::string& address = tron_address);
  static nlohmann::json usdt_intent();
  static nlohmann::json offers();
  static nlohmann::json quote(const std::string& offer_id = "coins-100");
  static nlohmann::json conversion();
  static nlohmann::json tiers();
  static nlohmann::json membership();
  // {"code": code} with optional details.
  static std::string error_body(const std::string& code, nlohmann::json details = nullptr);

 private:
  bool authorised(const RecordedRequest& request) const;
  // The account a valid bearer stands for.
  std::optional<std::string> account_of(const RecordedRequest& request) const;
  FakeReply create_payment(const RecordedRequest& request);
  nlohmann::json live_charge();
  FakeReply live_charge_reply(const RecordedRequest& request);
  FakeReply live_charges(const RecordedRequest& request);
  FakeReply live_memberships(const RecordedRequest& request);
  FakeReply live_activation(const RecordedRequest& request);
  void on_player(const std::string& method, const std::string& path, int status, nlohmann::json body);

  mutable std::mutex tokens_mutex_;
  std::map<std::string, std::string> tokens_;  // bearer -> account id
  std::shared_ptr<struct PayBooks> books_;
  std::mutex charge_mutex_;
  bool live_times_ = false;
  std::optional<nlohmann::json> live_charge_;  // the last PIX charge created with live times
  // The last payment made under the default id (a PIX charge or a card payment): its status and
  // its cancel answer that payment, so a cancelled card payment keeps its price, fee and funding.
  std::optional<nlohmann::json> made_;
  nlohmann::json made_payment();
};

}  // namespace qlm::fakes
