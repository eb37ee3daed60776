#include <gtest/gtest.h>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

TEST(DisplayName, ValidationTable) {
  struct Case {
    std::string name;
    const char* reason;  // "" when valid
  } cases[] = {
      {"Ann", ""},
      {"ab", "length"},
      {std::string(21, 'a'), "length"},
      {std::string(20, 'a'), ""},
      {std::string(65, 'a'), "length"},
      {"\xEF\xAC\x81" + std::string(19, 'a'), "length"},  // the ligature fi becomes two letters
      {"Jos\xC3\xA9 M\xC3\xBCller", ""},                  // accented letters
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", ""},           // Cyrillic
      {"abc\xD9\xA3", ""},                                // an Arabic-Indic digit
      {"ab\xEF\xBC\x8D"
       "cd",
       ""},  // full-width hyphen-minus: "-"
      {"ab\xE3\x80\x80"
       "cd",
       ""},  // ideographic space: " "
      {"ab\tcd", "characters"},
      {"ab,cd", "characters"},
      {"ab@cd", "characters"},
      {"a b-c.d_e", ""},
      {" abc", "separators"},
      {"abc ", "separators"},
      {"ab  cd", "separators"},
      {"ab-.cd", "separators"},
      {"\xFF\xFE"
       "abc",
       "length"},  // not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_display_name(c.name).value_or(""), c.reason) << c.name;
  }
}

TEST(DisplayName, SetSendsTheNameAsWritten) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  auto invalid = h.client->set_display_name("a");
  EXPECT_EQ(serialize_account_error(invalid.error()).dump(),
            R"({"code":"DISPLAY_NAME_INVALID","details":{"rule":"length"}})");
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  record["display_name"] =
      "ab\xEF\xBC\x8D"
      "cd";
  h.fake->script("PUT", "/v1/me/display-name", fakes::FakeReply::json(200, record.dump()));
  auto view = h.client->set_display_name(
      "ab\xEF\xBC\x8D"
      "cd");
  ASSERT_TRUE(view) << view.error().code;
  EXPECT_EQ(view->account.display_name,
            "ab\xEF\xBC\x8D"
            "cd");
  EXPECT_EQ(nlohmann::json::parse(h.fake->requests_to("PUT", "/v1/me/display-name")[0].body)["display_name"],
            "ab\xEF\xBC\x8D"
            "cd");
}

TEST(DisplayName, AvailabilityThrottle) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  auto now = MonotonicClock::now();
  h.client->set_throttle_clock([&] { return now; });
  const auto available = [] { return fakes::FakeReply::json(200, R"({"available":true,"reason":"taken"})"); };
  auto code_of = [](const AccountResult<DisplayNameAvailability>& r) {
    return r ? std::string(r->available ? "available" : "not available") + ":" + r->reason.value_or("-")
             : serialize_account_error(r.error()).dump();
  };

  h.fake->script("POST", "/v1/display-names/availability", available());
  EXPECT_EQ(code_of(h.client->check_display_name("Player")), "available:-");
  EXPECT_EQ(code_of(h.client->check_display_name("x")), "not available:invalid");  // no request, no throttle
  now += std::chrono::milliseconds(100);
  EXPECT_EQ(code_of(h.client->check_display_name("Player")),
            R"({"code":"RATE_LIMITED","status":429,"details":{"retryAfter":1}})");
  now += std::chrono::milliseconds(300);
  h.fake->script("POST", "/v1/display-names/availability",
                 fakes::FakeReply::json(200, R"({"available":false,"reason":"banned"})"));
  EXPECT_EQ(code_of(h.client->check_display_name("Player")), "not available:-");
  EXPECT_EQ(h.fake->count("POST", "/v1/display-names/availability"), 2u);

  // The service's 429 blocks for its retry-after, counted down.
  now += std::chrono::seconds(1);
  fakes::FakeReply limited = fakes::FakeReply::json(429, R"({"code":"RATE_LIMITED"})");
  limited.headers.emplace_back("Retry-After", "30");
  h.fake->script("POST", "/v1/display-names/availability", limited);
  EXPECT_EQ(h.client->check_display_name("Player").error().details->retry_after, 30u);
  now += std::chrono::seconds(10);
  EXPECT_EQ(h.client->check_display_name("Player").error().details->retry_after, 20u);
  now += std::chrono::seconds(20);
  h.fake->script("POST", "/v1/display-names/availability",
                 fakes::FakeReply::json(200, R"({"available":false,"reason":"taken"})"));
  EXPECT_EQ(code_of(h.client->check_display_name("Player")), "not available:taken");

  // Without a retry-after the block is a second; 5000 is held to 900.
  now += std::chrono::seconds(1);
  h.fake->script("POST", "/v1/display-names/availability", fakes::FakeReply::json(429, "{}"));
  ASSERT_FALSE(h.client->check_display_name("Player"));
  now += std::chrono::milliseconds(999);
  EXPECT_FALSE(h.client->check_display_name("Player"));
  now += std::chrono::milliseconds(1);
  limited.headers = {{"Retry-After", "5000"}};
  h.fake->script("POST", "/v1/display-names/availability", limited);
  ASSERT_FALSE(h.client->check_display_name("Player"));
  now += std::chrono::seconds(899);
  EXPECT_EQ(h.client->check_display_name("Player").error().details->retry_after, 1u);

  // Signing out forgets the throttle.
  h.client->logout();
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.fake->script("POST", "/v1/display-names/availability", available());
  EXPECT_EQ(code_of(h.client->check_display_name("Player")), "available:-");
}

TEST(AccountProfile, LocaleEmailAndReload) {
  FlowsHarness h;
  EXPECT_EQ(h.client->fetch_account().error().code, "CLIENT_NO_SESSION");
  ASSERT_TRUE(h.sign_in("acc-1"));
  for (const char* locale : {"pt-br", "fr", " en", ""}) {
    EXPECT_EQ(h.client->update_account_locale(locale).error().code, "CLIENT_INVALID_INPUT") << locale;
  }
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  record["locale"] = "pt-BR";
  h.fake->script("PUT", "/v1/me/locale", fakes::FakeReply::json(200, record.dump()));
  EXPECT_EQ(h.client->update_account_locale("pt-BR")->account.locale, "pt-BR");
  EXPECT_EQ(h.client->current_account()->account.locale, "pt-BR");
  EXPECT_EQ(h.client->fetch_account()->account.locale, "en");  // the fake's own record

  h.fake->script("POST", "/v1/me/email", fakes::FakeReply::json(204, ""));
  ASSERT_TRUE(h.client->request_email_change("  ", "en"));
  const auto sent = h.fake->requests_to("POST", "/v1/me/email")[0];
  EXPECT_EQ(sent.body, R"({"new_email":""})");
  EXPECT_EQ(sent.header("Accept-Language"), "en");

  EXPECT_EQ(h.client->confirm_email_change(" 12345").error().code, "CLIENT_INVALID_INPUT");
  record["email"] = "new@example.test";
  h.fake->script("POST", "/v1/me/email/confirm", fakes::FakeReply::json(200, record.dump()));
  auto confirmed = h.client->confirm_email_change("123456");
  ASSERT_TRUE(confirmed) << confirmed.error().code;
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
}

// No account held but a saved refresh token (before the restore): each call refreshes on its
// way, the service makes the change, and the client keeps what it answered, signed in.
TEST(AccountProfile, CallsWithASavedSessionNotYetRestored) {
  auto record = fakes::AccountServiceFake::account_record("acc-1");
  struct Case {
    const char* name;
    std::function<void(FlowsHarness&)> script;
    std::function<AccountResult<AccountView>(AccountClient&)> call;
  } cases[] = {
      {"fetch", [](FlowsHarness&) {}, [](AccountClient& c) { return c.fetch_account(); }},
      {"locale",
       [&](FlowsHarness& h) {
         auto r = record;
         r["locale"] = "es";
         h.fake->script("PUT", "/v1/me/locale", fakes::FakeReply::json(200, r.dump()));
       },
       [](AccountClient& c) { return c.update_account_locale("es"); }},
      {"display name",
       [&](FlowsHarness& h) {
         auto r = record;
         r["display_name"] = "Ada";
         h.fake->script("PUT", "/v1/me/display-name", fakes::FakeReply::json(200, r.dump()));
       },
       [](AccountClient& c) { return c.set_display_name("Ada"); }},
      {"e-mail confirmation",
       [&](FlowsHarness& h) {
         h.fake->script("POST", "/v1/me/email/confirm", fakes::FakeReply::json(200, record.dump()));
       },
       [](AccountClient& c) { return c.confirm_email_change("123456"); }},
      {"identity link", [](FlowsHarness&) {},
       [](AccountClient& c) {
         return c.complete_identity_link("discord", "qlmo_" + std::string(43, 'A'), "v");
       }},
      {"identity unlink", [](FlowsHarness&) {}, [](AccountClient& c) { return c.unlink_identity("google"); }},
  };
  for (const auto& c : cases) {
    FlowsHarness h;
    ASSERT_TRUE(h.sign_in("acc-1"));
    h.client = make_flows_client(h.base, h.credentials, h.solver);  // a new run: nothing held
    ASSERT_FALSE(h.client->current_account_id());
    c.script(h);
    auto view = c.call(*h.client);
    ASSERT_TRUE(view) << c.name << ": " << view.error().code;
    EXPECT_EQ(view->account.account_id, "acc-1") << c.name;
    EXPECT_EQ(h.client->current_account_id(), "acc-1") << c.name;
    EXPECT_TRUE(h.client->current_account()) << c.name;
  }
}

TEST(AccountProfile, LateRecordOfAnotherAccountIsNotStored) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  fakes::FakeReply slow =
      fakes::FakeReply::json(200, fakes::AccountServiceFake::account_record("acc-1").dump());
  slow.delay = std::chrono::milliseconds(400);
  h.fake->script("GET", "/v1/me", slow);
  AccountResult<AccountView> result;
  std::thread call([&] { result = h.client->fetch_account(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_TRUE(h.sign_in("acc-2"));
  call.join();
  EXPECT_EQ(result.error().code, "CLIENT_NO_SESSION");
  EXPECT_EQ(h.client->current_account_id(), "acc-2");
}

}  // namespace
}  // namespace qlm::qlmid
