/*
 * Checks the life of an account session: sign-in, saving, restore after a restart, refresh,
 * sign-out, and what happens when the service or the credential store fails. The harness joins a
 * client, a fake service and a fake credential store; restart() replaces the client's memory while
 * the other two keep their state. Requests go through send_authorized, which refreshes the access
 * token when needed and may resend. Tests count the requests at the fake to show that a refresh
 * happened once or not at all. Several of them depend on order, such as reading the device id
 * before a store fault is switched on.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "client_harness.hpp"
#include "qlmid/account.hpp"
#include "qlmid/error_mapping.hpp"
#include "support/latch.hpp"

namespace qlm::qlmid {
namespace {

using fakes::FakeReply;
using testing::ClientHarness;

// Cuts the seven characters of "Bearer " off the header, so "Bearer acc_x" gives "acc_x". The
// request must carry such a header, because substr throws when it starts beyond the end.
std::string bearer_of(const fakes::RecordedRequest& request) {
  return request.header("Authorization").value_or("").substr(std::string("Bearer ").size());
}

TEST(Session, SignInKeepsTheRefreshTokenRestoresAfterRestartAndSignsOut) {
  ClientHarness h;
  auto view = h.sign_in("acc-1");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->account.account_id, "acc-1");
  const auto saved = h.saved(SavedSessionKind::RefreshToken);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(h.fake->refresh_token_valid(*saved));
  EXPECT_TRUE(h.saved(SavedSessionKind::DeviceTokens));  // the session's device token was kept

  h.restart();
  // A saved token alone does not make an account current; that takes restore_session().
  EXPECT_FALSE(h.client->current_account());
  auto restored = h.client->restore_session();
  ASSERT_TRUE(restored);
  ASSERT_TRUE(*restored);
  EXPECT_EQ((*restored)->account.account_id, "acc-1");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
  const auto refresh_body = nlohmann::json::parse(h.fake->requests_to("POST", "/v1/auth/refresh")[0].body);
  // The restore spends the saved refresh token and the service answers with a new one, which must
  // replace it in the store. Otherwise the next start would present a token that has already been
  // used.
  EXPECT_EQ(refresh_body["refresh_token"], *saved);
  EXPECT_TRUE(is_device_id_form(refresh_body["device_id"].get<std::string>()));
  const auto rotated = h.saved(SavedSessionKind::RefreshToken);
  ASSERT_TRUE(rotated);
  EXPECT_NE(*rotated, *saved);

  auto me = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 200);

  h.client->logout();
  EXPECT_FALSE(h.client->current_account());
  EXPECT_FALSE(h.client->current_account_id());
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));
  EXPECT_FALSE(h.fake->refresh_token_valid(*rotated));
  EXPECT_TRUE(h.saved(SavedSessionKind::DeviceId));  // the device survives sign-out
  h.restart();
  auto after = h.client->restore_session();
  // Being signed out is a successful restore with no account in it, not an error.
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
}

TEST(Session, UnauthorizedRefreshesOnceAndResendsWithTheNewBearer) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Only the service knows of this expiry. The client still takes its token for valid, sends it,
  // is refused, refreshes and sends again, which makes two reads and one refresh.
  h.fake->expire_access_tokens();
  auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
  const auto sent = h.fake->requests_to("GET", "/v1/me");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(bearer_of(sent[0]), bearer_of(sent[1]));
  // The token now held is the one the second request carried.
  EXPECT_EQ(std::string(h.client->ensure_access_token()->reveal()), bearer_of(sent[1]));
}

// A 401 by itself does not start a refresh. Here one reply carries another code and one has no
// readable code; both go back to the caller as they are, and the count of two shows that neither
// was resent.
TEST(Session, OtherRefusalsAreReturnedWithoutRefresh) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.fake->script("GET", "/v1/x", FakeReply::json(401, R"({"code":"AUTH_MFA_REQUIRED"})"));
  h.fake->script("GET", "/v1/x", FakeReply::json(401, "not json"));
  for (int i = 0; i < 2; ++i) {
    auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/x"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401);
  }
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 0u);
  EXPECT_EQ(h.fake->count("GET", "/v1/x"), 2u);
}

TEST(Session, HundredExpiredCallersShareOneRefresh) {
  ClientHarness h;
  // The client itself sees this token as expired, so the callers need a refresh before they send
  // anything.
  ASSERT_TRUE(h.sign_in("acc-1", 30));  // 30 s left counts as expired
  // Keeps the refresh under way long enough for the other threads to arrive and wait for it. With
  // an instant reply the single refresh would prove less.
  h.fake->set_refresh_delay(std::chrono::milliseconds(300));
  constexpr int callers = 100;
  // Releases the threads together once all of them have started.
  test::Latch start(callers);
  std::atomic<int> ok{0};
  // Guards the text that failing threads append to; the success counter is atomic and needs no
  // lock.
  std::mutex failures_mutex;
  std::string failures;
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
      if (reply && reply->status == 200) {
        ++ok;
        return;
      }
      std::lock_guard lock(failures_mutex);
      failures += (reply ? "status " + std::to_string(reply->status) : reply.error().code) + "\n";
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), callers) << failures;
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
}

TEST(Session, TwoCallersRefusedWithTheSameTokenShareOneRefresh) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Unlike the test above, the client does not know that the token has expired, so both callers
  // can be refused with it. The later one has to share the refresh or notice that the token has
  // changed since its request; a second refresh would break the count.
  h.fake->expire_access_tokens();
  h.fake->set_refresh_delay(std::chrono::milliseconds(200));
  test::Latch start(2);
  std::atomic<int> ok{0};
  std::mutex failures_mutex;
  std::string failures;
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
      if (reply && reply->status == 200) {
        ++ok;
        return;
      }
      std::lock_guard lock(failures_mutex);
      failures += (reply ? "status " + std::to_string(reply->status) : reply.error().code) + "\n";
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 2) << failures << "refreshes " << h.fake->count("POST", "/v1/auth/refresh")
                          << ", reads " << h.fake->count("GET", "/v1/me");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
}

TEST(Session, ExpiryMarginIsSixtySeconds) {
  // A token with 60 seconds left already counts as expired. 62 is used for the fresh case because
  // 61 would fall to 60 if a second passed between the sign-in and the check.
  for (auto [expires_in, refreshes] : {std::pair{60ULL, 1u}, std::pair{0ULL, 1u}, std::pair{62ULL, 0u}}) {
    // A new harness for each lifetime, so the refresh count starts from zero.
    ClientHarness h;
    ASSERT_TRUE(h.sign_in("acc-1", expires_in));
    ASSERT_TRUE(h.client->ensure_access_token());
    EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), refreshes) << expires_in;
  }
}

TEST(Session, RestoreAfterTheServiceCallsTheTokenInvalid) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.restart();
  // This code means that the session is over: the restore succeeds with no account and the saved
  // token is deleted.
  h.fake->script("POST", "/v1/auth/refresh", FakeReply::json(401, R"({"code":"AUTH_REFRESH_INVALID"})"));
  auto restored = h.client->restore_session();
  ASSERT_TRUE(restored);
  EXPECT_FALSE(*restored);
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));

  // Any other failure is reported, and the saved token stays for the next try.
  ASSERT_TRUE(h.sign_in("acc-2"));
  h.restart();
  h.fake->script("POST", "/v1/auth/refresh", FakeReply::json(503, R"({"code":"MAINTENANCE"})"));
  auto failed = h.client->restore_session();
  // A 503 says nothing about the token, so it must not look like being signed out. The error keeps
  // the service's code and status.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "MAINTENANCE");
  EXPECT_EQ(failed.error().status, 503);
  EXPECT_TRUE(h.saved(SavedSessionKind::RefreshToken));
}

TEST(Session, SignOutWithTheServiceDown) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Destroys the fake service, so the revocation cannot be delivered. Signing out must still clear
  // the memory and the store.
  h.fake.reset();  // nothing listens any more
  h.client->logout();
  EXPECT_FALSE(h.client->current_account_id());
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));
  auto after = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_FALSE(after);
  // The request is refused for lack of a session and not with a network error, so the client did
  // not try to send it.
  EXPECT_EQ(after.error().code, "CLIENT_NO_SESSION");
}

TEST(Session, LogoutAllClearsOnSuccessOnly) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Signing out everywhere depends on the service's consent: if it fails, the other sessions still
  // exist and the local one is kept as well.
  h.fake->script("POST", "/v1/auth/logout-all", FakeReply::json(500, R"({"code":"INTERNAL"})"));
  auto refused = h.client->logout_all();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "INTERNAL");
  EXPECT_TRUE(h.client->current_account());

  // 401 twice: one refresh, one resend, then the error; the session stays.
  for (int i = 0; i < 2; ++i) {
    h.fake->script("POST", "/v1/auth/logout-all", FakeReply::json(401, R"({"code":"AUTH_UNAUTHORIZED"})"));
  }
  auto unauthorized = h.client->logout_all();
  ASSERT_FALSE(unauthorized);
  EXPECT_EQ(unauthorized.error().code, "AUTH_UNAUTHORIZED");
  // The resent request is refused again and that refusal is returned. Refreshing after each 401
  // would loop for as long as the service kept refusing.
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
  EXPECT_TRUE(h.client->current_account());

  // The scripted replies are used up, so the fake answers normally.
  ASSERT_TRUE(h.client->logout_all());
  EXPECT_FALSE(h.client->current_account_id());
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));
  EXPECT_FALSE(h.saved(SavedSessionKind::DeviceTokens));  // the account's device token is forgotten
  EXPECT_EQ(h.fake->valid_refresh_tokens(), 0u);
}

// Before the restore (or after one that failed on the network) no account is held but a refresh
// token is saved: the sign-out everywhere refreshes on its way and then ends that session too.
TEST(Session, LogoutAllWithASavedSessionNotYetRestored) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.restart();
  ASSERT_FALSE(h.client->current_account_id());
  ASSERT_TRUE(h.saved(SavedSessionKind::RefreshToken));
  ASSERT_TRUE(h.client->logout_all());
  // Only the refresh token outlived the restart, so an access token has to be fetched before the
  // sign-out can be sent.
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/logout-all"), 1u);
  EXPECT_FALSE(h.client->current_account_id());
  EXPECT_FALSE(h.client->current_account());
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));
  EXPECT_FALSE(h.saved(SavedSessionKind::DeviceTokens));
  // The refresh on the way issued a new token; that one must be revoked too.
  EXPECT_EQ(h.fake->valid_refresh_tokens(), 0u);
}

TEST(Session, RefusedShapesLeaveTheSessionAlone) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  const auto before = h.client->current_account();
  auto body = h.fake->issue_session("acc-2");
  auto wrong_case = body;
  // Replaces the five-character prefix by its upper-case form and leaves the rest intact, so only
  // the case of the prefix is wrong.
  wrong_case["refresh_token"] = "QLMR_" + body["refresh_token"].get<std::string>().substr(5);
  auto empty_access = body;
  empty_access["access_token"] = "";
  for (const auto& bad : {wrong_case, empty_access}) {
    auto adopted = h.client->adopt_new_session(testing::session_from(bad));
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error().code, "CLIENT_BAD_RESPONSE");
    // The session is checked before anything is replaced, so acc-1 stays current after each
    // refusal.
    EXPECT_EQ(h.client->current_account(), before);
  }
  // A missing account field is caught earlier, when the reply is decoded.
  auto missing_created = body;
  missing_created["account"].erase("created_at");
  EXPECT_FALSE(decode_session_response({200, std::nullopt, missing_created.dump()}));
}

TEST(Session, RestrictionsFromAdoptionAndConsentRefusal) {
  ClientHarness h;
  auto body = h.fake->issue_session("acc-1");
  body["restricted"] = true;
  body["restrictions"] = {"consent_outdated"};
  auto view = h.client->adopt_new_session(testing::session_from(body));
  ASSERT_TRUE(view);
  // The view holds unproven_email besides the restriction named in the reply, and the comparison
  // also fixes their order.
  EXPECT_EQ(view->restrictions, (std::vector<std::string>{"consent_outdated", "unproven_email"}));

  ASSERT_TRUE(h.sign_in("acc-1"));
  // A new sign-in starts with its own restrictions; the outdated consent of the earlier session is
  // not carried over.
  EXPECT_FALSE(h.client->has_consent_outdated_restriction());
  h.fake->script("GET", "/v1/x", FakeReply::json(403, R"({"code":"AUTH_CONSENT_REQUIRED"})"));
  h.fake->script("GET", "/v1/x", FakeReply::json(403, R"({"code":"AUTH_CONSENT_REQUIRED"})"));
  for (int i = 0; i < 2; ++i) {
    auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/x"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
  }
  // The refusal is noted as a restriction while the reply still goes to the caller. Two refusals
  // leave one entry, not two.
  EXPECT_EQ(h.client->current_account()->restrictions, std::vector<std::string>{"consent_outdated"});
}

TEST(Session, RevokesThePreviousTokenOnANewSignIn) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  const auto first = *h.saved(SavedSessionKind::RefreshToken);
  ASSERT_TRUE(h.sign_in("acc-2"));
  // The replaced session is ended at the service too, through the one logout request counted
  // below; otherwise its refresh token would stay valid with nobody holding it.
  EXPECT_FALSE(h.fake->refresh_token_valid(first));
  EXPECT_EQ(h.client->current_account_id(), "acc-2");
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/logout"), 1u);
}

// Between begin_restart() and cancel_restart() a refresh is refused with a code of its own, and
// after the cancel it works again with the same session.
TEST(Session, RestartingRefusesTheRefresh) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.client->begin_restart();
  auto refused = h.client->refresh_session();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "CLIENT_RESTARTING");
  h.client->cancel_restart();
  EXPECT_TRUE(h.client->refresh_session());
}

TEST(SessionStoreFaults, UnusableStoreKeepsTheSessionForThisRunOnly) {
  ClientHarness h;
  h.credentials->fail_load = true;  // the device id cannot be read: not persisted
  ASSERT_TRUE(h.sign_in("acc-1"));
  EXPECT_EQ(h.credentials->saves.load(), 0);  // nothing written while the store is unusable
  h.fake->expire_access_tokens();
  auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
  ASSERT_TRUE(reply);  // refreshed from the token held in memory
  EXPECT_EQ(reply->status, 200);
  // The store can be read again, so the empty restore shows that nothing was saved, not that
  // reading failed.
  h.credentials->fail_load = false;
  h.restart();
  auto restored = h.client->restore_session();
  ASSERT_TRUE(restored);
  EXPECT_FALSE(*restored);
}

TEST(SessionStoreFaults, FailedSaveKeepsTheTokenInMemory) {
  ClientHarness h;
  // Reads the device id while the store still works. The device counts as persisted, and the fault
  // then hits the saving of the session alone.
  ASSERT_TRUE(h.client->device_id().persisted);
  h.credentials->fail_save = true;
  ASSERT_TRUE(h.sign_in("acc-1"));
  EXPECT_FALSE(h.saved(SavedSessionKind::RefreshToken));
  // The store holds no token, so this refresh can only use the one kept in memory.
  ASSERT_TRUE(h.client->refresh_session());
  EXPECT_EQ(h.fake->count("POST", "/v1/auth/refresh"), 1u);
}

TEST(SessionStoreFaults, UnreadableSavedTokenIsReported) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  h.restart();
  // The device id is read before the fault is switched on, so the failure below belongs to the
  // saved token.
  ASSERT_TRUE(h.client->device_id().persisted);
  h.credentials->fail_load = true;
  auto restored = h.client->restore_session();
  ASSERT_FALSE(restored);
  // An unreadable store is an error and not a signed-out state, since a valid session may still be
  // in it.
  EXPECT_EQ(restored.error(), account_error_from_message("CLIENT_STORE"));
}

TEST(AccountIdCheck, LateRepliesNeverLandInAnotherSession) {
  ClientHarness h;
  ASSERT_TRUE(h.sign_in("acc-A"));

  // A's account fetch is under way when B signs in.
  const auto started_for = h.client->current_account_id();
  FakeReply slow = FakeReply::json(200, fakes::AccountServiceFake::account_record("acc-A").dump());
  // The timing makes the overlap: both requests leave as acc-A, acc-B signs in after about 150 ms,
  // and the replies arrive after about 400 ms.
  slow.delay = std::chrono::milliseconds(400);
  h.fake->script("GET", "/v1/me", slow);
  FakeReply slow_consent = FakeReply::json(403, R"({"code":"AUTH_CONSENT_REQUIRED"})");
  slow_consent.delay = std::chrono::milliseconds(400);
  h.fake->script("GET", "/v1/consent-probe", slow_consent);

  // A marker value, so a result that was never stored cannot pass for the expected
  // CLIENT_NO_SESSION.
  AccountResult<AccountView> stored = std::unexpected(account_error_from_message("UNSET"));
  std::thread fetch([&] {
    auto reply = h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me"));
    auto account = decode_account(*reply);
    stored = h.client->store_account(started_for, std::move(*account));
  });
  std::thread consent(
      [&] { (void)h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/consent-probe")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_TRUE(h.sign_in("acc-B"));
  // Both threads must end before stored is read, as the fetch thread writes it without a lock.
  fetch.join();
  consent.join();

  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().code, "CLIENT_NO_SESSION");
  EXPECT_EQ(h.client->current_account_id(), "acc-B");
  EXPECT_EQ(h.client->current_account()->account.email, "acc-B@example.test");
  // The late consent refusal was meant for acc-A and must not restrict acc-B.
  EXPECT_FALSE(h.client->has_consent_outdated_restriction());

  // Without an interleaving the record is stored.
  auto again = decode_account(*h.client->send_authorized(new_account_request(AccountMethod::Get, "/v1/me")));
  ASSERT_TRUE(again);
  again->display_name = "Renamed";
  auto view = h.client->store_account(std::string("acc-B"), std::move(*again));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->account.display_name, "Renamed");
}

TEST(SessionReaders, PendingFlowsAndReaders) {
  ClientHarness h;
  // Signed out: a stored record answers its id, but there is no current account.
  auto account =
      decode_account({200, std::nullopt, fakes::AccountServiceFake::account_record("acc-1").dump()});
  // With nobody signed in, the expected account id is empty too, so the record is accepted.
  ASSERT_TRUE(h.client->store_account(std::nullopt, std::move(*account)));
  EXPECT_EQ(h.client->current_account_id(), "acc-1");
  EXPECT_FALSE(h.client->current_account());
  h.client->cancel_pending_verification();  // nothing pending: no failure
  EXPECT_FALSE(h.client->pending_email());
  EXPECT_EQ(h.client->current_link_confirmation().error().code, "CLIENT_NO_FLOW");
}

}  // namespace
}  // namespace qlm::qlmid
