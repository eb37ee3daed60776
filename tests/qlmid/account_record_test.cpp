#include <gtest/gtest.h>

#include "fakes/account_service.hpp"
#include "qlmid/account.hpp"
#include "qlmid/account_request.hpp"
#include "qlmid/account_summary.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {
namespace {

std::string full_record() { return fakes::AccountServiceFake::account_record("acc-1").dump(); }

std::string with_member(const std::string& record, const std::string& member) {
  return record.substr(0, record.size() - 1) + "," + member + "}";
}

std::string without(const std::string& key) {
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  record.erase(key);
  return record.dump();
}

AccountResult<Account> decode(const std::string& body, std::uint16_t status = 200) {
  return decode_account(AccountResponse{status, std::nullopt, body});
}

TEST(AccountRecord, DecodesAndRefuses) {
  struct Case {
    const char* name;
    std::string body;
    bool valid;
  };
  const Case cases[] = {
      {"full record", full_record(), true},
      {"unknown member holding an object with an array", with_member(full_record(), R"("extra":{"a":[1,2]})"),
       true},
      {"optional fields missing", without("email_verified_via"), true},
      {"identities missing", without("identities"), true},
      {"record then line feeds", full_record() + "\n\n", true},
      {"unknown key twice", with_member(with_member(full_record(), R"("x":1)"), R"("x":2)"), true},
      {"key differing in case skipped", with_member(full_record(), R"("Account_ID":"other")"), true},
      {"escaped underscore matches", with_member(without("account_id"), R"("account\u005fid":"acc-2")"),
       true},
      {"identities null", with_member(without("identities"), R"("identities":null)"), false},
      {"identities with a number", with_member(without("identities"), R"("identities":["google",1])"), false},
      {"email_verified as string", with_member(without("email_verified"), R"("email_verified":"true")"),
       false},
      {"email_verified as number", with_member(without("email_verified"), R"("email_verified":1)"), false},
      {"account_id as number", with_member(without("account_id"), R"("account_id":7)"), false},
      {"account_id twice, same value", with_member(full_record(), R"("account_id":"acc-1")"), false},
      {"optional field null then string",
       with_member(with_member(without("pending_email"), R"("pending_email":null)"),
                   R"("pending_email":"a@b")"),
       false},
      {"account_id missing", without("account_id"), false},
      {"created_at missing", without("created_at"), false},
      {"second JSON value after it", full_record() + full_record(), false},
      {"not an object", R"("text")", false},
      {"null", "null", false},
  };
  for (const auto& c : cases) {
    auto account = decode(c.body);
    EXPECT_EQ(account.has_value(), c.valid) << c.name;
    if (!c.valid && !account) {
      EXPECT_EQ(account.error().code, "CLIENT_BAD_RESPONSE") << c.name;
    }
  }
}

TEST(AccountRecord, KeepsValuesAsSent) {
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  record["identities"] = {"google", "discord", "google", "myspace"};
  record["status"] = "";
  record["locale"] = "xx-NOWHERE";
  record.erase("email_verified_via");
  auto account = decode(record.dump());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->identities, (std::vector<std::string>{"google", "discord", "google", "myspace"}));
  EXPECT_EQ(account->status, "");
  EXPECT_EQ(account->locale, "xx-NOWHERE");
  EXPECT_FALSE(account->email_verified_via);
  EXPECT_FALSE(account->pending_email);
}

TEST(AccountRecord, ArrayFormOfFourteenValues) {
  const std::string fourteen =
      R"(["a","e@x",true,null,"n",false,null,"en","active",false,true,null,["discord"],"2026"])";
  auto account = decode(fourteen);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->account_id, "a");
  EXPECT_EQ(account->identities, std::vector<std::string>{"discord"});
  EXPECT_FALSE(decode(R"(["a","e@x",true,null,"n",false,null,"en","active",false,true,null,["discord"]])"));
  EXPECT_FALSE(decode(R"(["a","e@x",true,null,"n",false,null,"en","active",false,true,null,[],"2026",1])"));
}

TEST(AccountRecord, ErrorStatusMapsAndNoContentIsBad) {
  auto error = decode(R"({"code":"AUTH_UNAUTHORIZED"})", 401);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, "AUTH_UNAUTHORIZED");
  EXPECT_EQ(error.error().status, 401);
  auto empty = decode("", 204);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, "CLIENT_BAD_RESPONSE");
}

TEST(AccountSummary, FiltersWhatIsHandedOut) {
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  record["identities"] = {"google", "other", "Discord", "discord", "google"};
  auto account = decode(record.dump());
  ASSERT_TRUE(account);
  EXPECT_EQ(summarize_account(*account).identities,
            (std::vector<std::string>{"google", "discord", "google"}));

  const std::string valid_64(64, 'a');
  struct Case {
    std::optional<std::string> via;
    bool kept;
  };
  const Case cases[] = {{"email_code_2", true}, {valid_64, true}, {"Email", false},
                        {"e-mail", false},      {"", false},      {valid_64 + "a", false},
                        {std::nullopt, false}};
  for (const auto& c : cases) {
    account->email_verified_via = c.via;
    EXPECT_EQ(summarize_account(*account).email_verified_via.has_value(), c.kept) << c.via.value_or("<none>");
  }

  Account other_status = *account;
  other_status.status = "banned";
  EXPECT_EQ(summarize_account(other_status), summarize_account(*account));
  const auto json = account_summary_json(summarize_account(*account));
  EXPECT_FALSE(json.contains("status"));
  EXPECT_EQ(json.begin().key(), "accountId");
}

// The summary is the account's own field list less its status: a field added to the account
// reaches the interface in its place, and the status never does.
TEST(AccountSummary, IsTheAccountsFieldsButStatus) {
  auto account = decode(fakes::AccountServiceFake::account_record("acc-1").dump());
  ASSERT_TRUE(account);
  account->email_verified_via = "email_code";
  account->identities = {"google"};
  const auto record = *app::to_json_value(*account);
  const auto summary = account_summary_json(summarize_account(*account));
  std::vector<std::string> expected;
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (it.key() == "status") continue;
    std::string camel;
    bool raise = false;
    for (const char c : it.key()) {
      if (c == '_') {
        raise = true;
        continue;
      }
      camel += raise ? static_cast<char>(c - 'a' + 'A') : c;
      raise = false;
    }
    expected.push_back(camel);
    EXPECT_EQ(summary.at(camel), it.value()) << it.key();
  }
  std::vector<std::string> keys;
  for (auto it = summary.begin(); it != summary.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, expected);
}

TEST(Wiping, DroppedRequestBodyStringsAreZeroed) {
  // Keep pointers to the string buffers and check them before the storage is released.
  nlohmann::json body = {{"outer", {{"token", "secret-one-long-enough-to-allocate"}}},
                         {"list", {"secret-two-long-enough-to-allocate", 5}}};
  wipe_json_value(body);
  EXPECT_EQ(body["outer"]["token"], "");
  EXPECT_EQ(body["list"][0], "");
  EXPECT_EQ(body["list"][1], 5);
  EXPECT_TRUE(body.contains("outer"));  // keys stay

  std::string text = "a secret text that does not fit the small buffer";
  const char* buffer = text.data();
  const std::size_t capacity = text.capacity();
  wipe_text(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

}  // namespace
}  // namespace qlm::qlmid
