/*
 * Plays whole social calls through a real ModuleSession and SocialState against a fake service,
 * with a scripted issuer for sign-in and a hand-moved clock for waits and windows. A call goes
 * from local checks to a credential and then to the request; its reply may renew the session,
 * start a wait, hide an operation or fill a list slot. Requests counted at the fake tell memory
 * from network, and the counts add up through a test. Where an answer must still be in flight, a
 * delayed reply and a second thread are used, and the test waits until the fake has seen the
 * request.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fakes/module_service.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_calls.hpp"
#include "module_support.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using namespace std::chrono_literals;

std::string social(const std::string& below) { return ModuleServiceFake::path("/social" + below); }

// Starts signed in as acc-1 with two friends but no credential yet. The members build on each
// other in declaration order: session takes issuer and clock, state takes session, context takes
// bases, session and state.
struct Social : ::testing::Test {
  Social() {
    testing::use_test_authority();
    issuer->sign_in("acc-1");
    fake.add_friend({"p1", "Ann"});
    fake.add_friend({"p2", "Bob", "match"});
  }
  ModuleServiceFake fake;
  std::shared_ptr<testing::ScriptedIssuer> issuer = std::make_shared<testing::ScriptedIssuer>();
  testing::TestClock clock;
  std::shared_ptr<ModuleSession> session = std::make_shared<ModuleSession>(issuer, clock.fn());
  // The lambda reads the test clock through this, so clock.advance moves waits and list windows
  // without real time passing.
  SocialState state{session, [this] { return clock.now(); }};
  std::vector<PinnedBase> bases =
      load_pinned_module_bases(builtin_module_bases_document(fake.module_origin()));
  SocialContext context{bases, *session, state};

  SocialResult call(SocialOperation operation) { return social_call(context, operation); }
  std::expected<fw::Json, SocialError> list(SocialListKind kind, bool forced = false) {
    return social_list_body(context, kind, forced);
  }
  std::size_t count(const char* method, const std::string& below) {
    return fake.count(method, social(below));
  }
};

TEST_F(Social, TheFirstCallAfterSignInSucceeds) {
  // The credential is exchanged within the call, which raises the session's generation.
  auto friends = call(SocialOperation::of(SocialOp::listFriends));
  ASSERT_TRUE(friends) << friends.error().code;
  EXPECT_EQ(friends->account_id, "acc-1");
  EXPECT_EQ(friends->value["items"].size(), 2u);
  const auto sent = fake.requests_to("GET", social("/friends"));
  EXPECT_EQ(sent[0].target, social("/friends") + "?limit=100");
  EXPECT_TRUE(sent[0].header("Authorization")->starts_with("Bearer msa_"));
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
}

TEST_F(Social, ASignOutWhileTheAnswerIsOnItsWayDropsIt) {
  // Takes the session exchange out of the way and makes the count 1, so a count of 2 below means
  // the delayed request has arrived.
  ASSERT_TRUE(call(SocialOperation::of(SocialOp::listBlocks)));
  FakeReply slow = FakeReply::json(200, R"({"items":[]})");
  slow.delay = 300ms;
  fake.script("GET", social("/blocks"), slow);
  auto pending =
      std::async(std::launch::async, [this] { return call(SocialOperation::of(SocialOp::listBlocks)); });
  while (count("GET", "/blocks") < 2) std::this_thread::sleep_for(5ms);
  // Falls into the 300 ms before the reply: the request was sent for acc-1, who is no longer
  // signed in, so its answer must not be handed out.
  issuer->sign_out();
  EXPECT_EQ(pending.get().error(), social_error("ACCOUNT_CHANGED", 0));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listBlocks)).error(),
            social_error("MODULE_SESSION_UNAVAILABLE", 0));
  EXPECT_EQ(state.bound_account(), std::nullopt);
}

TEST_F(Social, LocalRefusalsSendNothing) {
  EXPECT_EQ(call(SocialOperation::of(SocialOp::removeFriend, ".dot")).error(),
            social_error("INVALID_ARGUMENT", 0));
  std::vector<PinnedBase> none;
  SocialContext unconfigured{none, *session, state};
  EXPECT_EQ(social_call(unconfigured, SocialOperation::of(SocialOp::listBlocks)).error(),
            social_error("MODULE_NOT_CONFIGURED", 0));
  issuer->consent_outdated = true;
  // The 403 belongs to the error itself, not to a reply: the count below covers requests to any
  // path, a session exchange included, and stays zero.
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listBlocks)).error(), social_error("CONSENT_OUTDATED", 403));
  EXPECT_EQ(fake.requests().size(), 0u);
}

TEST_F(Social, ARateLimitWaitsForItsGroupOnly) {
  FakeReply limited = FakeReply::json(429, "");
  limited.headers.emplace_back("Retry-After", "30");
  fake.script("GET", social("/blocks"), limited);
  auto first = call(SocialOperation::of(SocialOp::listBlocks));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code, "RATE_LIMITED");
  EXPECT_EQ(first.error().status, 429);
  EXPECT_EQ(first.error().retry_after_secs, 30u);
  // 30 s less 27.6 s leaves 2.4 s, reported as 2: the rest is not rounded up, though 0.3 s further
  // down still gives 1.
  clock.advance(27600ms);
  for (const auto op : {SocialOp::listFriends, SocialOp::listFriendRequests, SocialOp::getSocialSettings,
                        SocialOp::listPartyInvites}) {
    auto refused = call(SocialOperation::of(op));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().retry_after_secs, 2u) << social_operation_name(op);
  }
  EXPECT_EQ(count("GET", "/friends"), 0u);
  // Another group still goes out.
  fake.add_player({"p9", "Zed"});
  EXPECT_TRUE(call(SocialOperation::of(SocialOp::sendFriendRequest, "Zed")));
  clock.advance(2100ms);
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listFriends)).error().retry_after_secs, 1u);  // 0.3 s left
  // 27.6 + 2.1 + 0.3 makes exactly 30 s, and at that point the wait is over.
  clock.advance(300ms);
  EXPECT_TRUE(call(SocialOperation::of(SocialOp::listFriends)));

  // Queues a 429 with or without Retry-After and returns the wait that the call reports. The clock
  // then moves one hour, the longest wait expected below, so that the next case is sent and not
  // refused by the previous wait.
  auto waits_for = [&](std::optional<std::string> header) {
    FakeReply r = FakeReply::json(429, "");
    if (header) r.headers.emplace_back("Retry-After", *header);
    fake.script("GET", social("/settings"), r);
    auto refused = call(SocialOperation::of(SocialOp::getSocialSettings));
    clock.advance(1h);
    return refused.error().retry_after_secs.value_or(0);
  };
  // A missing header and an HTTP date both fall back to 60 s; numbers are held between 1 and 3600,
  // so 0 becomes 1 and 7200 becomes 3600.
  EXPECT_EQ(waits_for(std::nullopt), 60u);
  EXPECT_EQ(waits_for("0"), 1u);
  EXPECT_EQ(waits_for("7200"), 3600u);
  EXPECT_EQ(waits_for("Wed, 21 Oct 2026 07:28:00 GMT"), 60u);
}

TEST_F(Social, OneRenewalAfterA401AndOneReissueAfterASessionRefusal) {
  ASSERT_TRUE(call(SocialOperation::of(SocialOp::listFriends)));
  fake.script("GET", social("/friends"), FakeReply::json(401, R"({"code":"UNAUTHORIZED"})"));
  auto renewed = call(SocialOperation::of(SocialOp::listFriends));
  ASSERT_TRUE(renewed) << renewed.error().code;
  EXPECT_EQ(fake.count("POST", ModuleServiceFake::path("/auth/refresh")), 1u);
  // Two refusals in a row: the first costs a renewal, the second meets the repeated request and is
  // returned. The refresh count rises from 1 to 2 and no further, so a service that keeps saying
  // 401 does not cause a loop.
  fake.script("GET", social("/friends"), FakeReply::json(401, ""));
  fake.script("GET", social("/friends"), FakeReply::json(401, ""));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listFriends)).error(), social_error("UNAUTHORIZED", 401));
  EXPECT_EQ(fake.count("POST", ModuleServiceFake::path("/auth/refresh")), 2u);

  const auto exchanges = fake.sessions_issued();
  // This code asks for a new exchange, not for a refresh, so the number of issued sessions is what
  // moves.
  fake.script("GET", social("/friends"), FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})"));
  EXPECT_TRUE(call(SocialOperation::of(SocialOp::listFriends)));
  EXPECT_EQ(fake.sessions_issued(), exchanges + 1);
  clock.advance(61s);  // past the spacing of forced re-exchanges
  // With the spacing past, a re-exchange would be possible, so the unchanged count shows that
  // NOT_FRIENDS does not ask for one.
  fake.script("GET", social("/friends"), FakeReply::json(403, R"({"code":"NOT_FRIENDS"})"));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listFriends)).error(), social_error("NOT_FRIENDS", 403));
  EXPECT_EQ(fake.sessions_issued(), exchanges + 1);
}

TEST_F(Social, AnOperationTheServerDoesNotServeIsHiddenWhenItsTargetIsKnown) {
  // An operation without a target has nothing else that could be missing, so NOT_FOUND is taken as
  // the operation not being served. The second call is refused from that record, hence one
  // request.
  fake.script("GET", social("/settings"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::getSocialSettings)).error(),
            social_error("SOCIAL_NOT_SERVED", 404));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::getSocialSettings)).error(),
            social_error("SOCIAL_NOT_SERVED", 404));
  EXPECT_EQ(count("GET", "/settings"), 1u);
  // A target nobody has seen hides nothing.
  fake.script("DELETE", social("/friends/stranger"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  // For an unknown player the same 404 may just mean that the player does not exist, so the
  // operation stays available.
  EXPECT_FALSE(call(SocialOperation::of(SocialOp::removeFriend, "stranger")));
  EXPECT_EQ(state.hidden_operation_names(), std::vector<std::string>{"getSocialSettings"});
  // Another account starts afresh.
  issuer->sign_in("acc-2");
  // Hidden names belong to the bound account; the call for acc-2 binds the state anew and goes
  // out.
  EXPECT_TRUE(call(SocialOperation::of(SocialOp::getSocialSettings)));
}

TEST_F(Social, RepliesAreCheckedAndRedirectsNotFollowed) {
  fake.script("PUT", social("/blocks/p1"), FakeReply::json(200, "not json at all"));
  auto blocked = call(SocialOperation::of(SocialOp::blockPlayer, "p1"));
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->value, nullptr);
  // 262'145 is 256 KiB plus one byte. The size is refused even where the content would be ignored.
  fake.script("PUT", social("/blocks/p1"), FakeReply::json(200, std::string(262'145, ' ')));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::blockPlayer, "p1")).error(),
            social_error("INVALID_RESPONSE", 200));
  FakeReply moved = FakeReply::json(302, "");
  moved.headers.emplace_back("Location", "https://elsewhere.example/");
  fake.script("GET", social("/blocks"), moved);
  EXPECT_EQ(call(SocialOperation::of(SocialOp::listBlocks)).error(), social_error("UNKNOWN", 302));
  // A well-formed reply, but for invite 02 while 01 was declined: it is refused so that the caller
  // does not act on another invite.
  fake.script(
      "POST", social("/party-invites/iiiiiiiiiiiiiiii01/decline"),
      FakeReply::json(200, R"({"inviteId":"iiiiiiiiiiiiiiii02","from":{"playerId":"a","displayName":"A"},)"
                           R"("to":{"playerId":"b","displayName":"B"},"status":"declined",)"
                           R"("createdAt":"2026-03-01T10:00:00Z","expiresAt":"2026-03-01T10:05:00Z"})"));
  EXPECT_EQ(call(SocialOperation::of(SocialOp::declinePartyInvite, "iiiiiiiiiiiiiiii01")).error(),
            social_error("INVALID_RESPONSE", 200));
  fake.script("POST", social("/party-invites/iiiiiiiiiiiiiiii01/accept"),
              FakeReply::json(409, R"({"code":"INVITE_CLOSED","status":"expired"})"));
  auto closed = call(SocialOperation::of(SocialOp::acceptPartyInvite, "iiiiiiiiiiiiiiii01"));
  EXPECT_EQ(closed.error().invite_status, "expired");
}

TEST_F(Social, FriendPagesAreJoinedAndBounded) {
  // With Ann and Bob this makes seven friends; the second p1 is an eighth entry. Pages of three
  // come as 3 + 3 + 2, which gives three requests, and the join keeps the first entry of a
  // repeated id.
  for (int i = 3; i <= 7; ++i) fake.add_friend({"p" + std::to_string(i), "F" + std::to_string(i)});
  fake.add_friend({"p1", "Ann again"});
  fake.set_friends_page_size(3);
  auto all = fetch_all_friends(context);
  ASSERT_TRUE(all) << all.error().code;
  EXPECT_EQ(all->value["complete"], true);
  ASSERT_EQ(all->value["items"].size(), 7u);
  EXPECT_EQ(all->value["items"][0]["displayName"], "Ann");
  EXPECT_EQ(count("GET", "/friends"), 3u);

  // A repeated cursor ends the paging as incomplete.
  const std::string first =
      R"({"items":[{"playerId":"a","displayName":"A","presence":{}}],"nextCursor":"same"})";
  // The first page names the cursor and the page fetched with it names the same one again. Paging
  // stops there with what it has: two requests more, 3 + 2 = 5.
  fake.script("GET", social("/friends"), FakeReply::json(200, first));
  fake.script("GET", social("/friends"), FakeReply::json(200, first));
  auto repeated = fetch_all_friends(context);
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->value["complete"], false);
  EXPECT_EQ(count("GET", "/friends"), 5u);
  // Cursors that never end stop after twelve pages.
  for (int i = 0; i < 13; ++i) {
    // A different cursor each time gets past the repeat check, so the page limit alone ends it.
    // Twelve of the thirteen replies are used: 5 + 12 = 17.
    fake.script("GET", social("/friends"),
                FakeReply::json(200, R"({"items":[],"nextCursor":"c-)" + std::to_string(i) + "\"}"));
  }
  auto endless = fetch_all_friends(context);
  ASSERT_TRUE(endless);
  EXPECT_EQ(endless->value["complete"], false);
  EXPECT_EQ(count("GET", "/friends"), 17u);
}

TEST_F(Social, ListsAreServedWithinTheirWindows) {
  ASSERT_TRUE(list(SocialListKind::friends));
  clock.advance(30s);
  ASSERT_TRUE(list(SocialListKind::friends));
  EXPECT_EQ(count("GET", "/friends"), 1u);
  // Now 56 s after the first read, which is past the window that still held at 30 s.
  clock.advance(26s);
  ASSERT_TRUE(list(SocialListKind::friends));
  EXPECT_EQ(count("GET", "/friends"), 2u);
  clock.advance(11s);
  ASSERT_TRUE(list(SocialListKind::friends, true));  // forced: 10 s
  EXPECT_EQ(count("GET", "/friends"), 3u);

  ASSERT_TRUE(list(SocialListKind::invites));
  clock.advance(5s);
  // At five seconds even a forced read is still served from memory. At 5 + 6 = 11 s it goes out.
  ASSERT_TRUE(list(SocialListKind::invites, true));
  EXPECT_EQ(count("GET", "/party-invites"), 1u);
  clock.advance(6s);
  ASSERT_TRUE(list(SocialListKind::invites, true));
  EXPECT_EQ(count("GET", "/party-invites"), 2u);
}

TEST_F(Social, AFailedReadIsReplayedForItsWindow) {
  fake.script("GET", social("/blocks"), FakeReply::json(503, ""));
  EXPECT_EQ(list(SocialListKind::blocks).error(), social_error("SERVER_UNAVAILABLE", 503));
  // The failure is kept for 20 s: at 19 s it is repeated without a request, and the extra second
  // below ends it exactly.
  clock.advance(19s);
  EXPECT_EQ(list(SocialListKind::blocks).error(), social_error("SERVER_UNAVAILABLE", 503));
  EXPECT_EQ(count("GET", "/blocks"), 1u);
  EXPECT_TRUE(list(SocialListKind::requests));  // other kinds are not affected
  clock.advance(1s);
  EXPECT_TRUE(list(SocialListKind::blocks));
  EXPECT_EQ(count("GET", "/blocks"), 2u);
}

// Another call's reissue for the same account moves the binding generation while a read is out:
// the read's answer is still that account's.
TEST_F(Social, AReissueForTheSameAccountMeanwhileKeepsTheAnswer) {
  ASSERT_TRUE(call(SocialOperation::of(SocialOp::listBlocks)));
  const auto before = session->current_module_credential();
  FakeReply slow = FakeReply::json(200, R"({"items":[],"nextCursor":null})");
  slow.delay = 400ms;
  fake.script("GET", social("/friends"), slow);
  auto reading = std::async(std::launch::async, [this] { return list(SocialListKind::friends); });
  while (count("GET", "/friends") < 1) std::this_thread::sleep_for(5ms);
  fake.script("GET", social("/blocks"), FakeReply::json(403, R"({"code":"MODULE_SESSION_REQUIRED"})"));
  ASSERT_TRUE(call(SocialOperation::of(SocialOp::listBlocks)));
  // Makes sure the generation really moved; otherwise the rest would pass without testing
  // anything.
  ASSERT_NE(session->current_module_credential()->generation, before->generation);
  auto read = reading.get();
  ASSERT_TRUE(read) << read.error().code;
  EXPECT_EQ((*read)["complete"], true);
  // Stored for the account: the next read within the window is served from memory.
  EXPECT_TRUE(list(SocialListKind::friends));
  EXPECT_EQ(count("GET", "/friends"), 1u);
}

// What the session says about the account is no answer of the service: it is never replayed.
TEST_F(Social, SessionRefusalsAreNotReplayedFromTheSlot) {
  // A sign-out while the read is out: ACCOUNT_CHANGED; signed in again, the next read asks anew.
  FakeReply slow = FakeReply::json(200, R"({"items":[]})");
  slow.delay = 300ms;
  fake.script("GET", social("/blocks"), slow);
  auto reading = std::async(std::launch::async, [this] { return list(SocialListKind::blocks); });
  while (count("GET", "/blocks") < 1) std::this_thread::sleep_for(5ms);
  issuer->sign_out();
  EXPECT_EQ(reading.get().error(), social_error("ACCOUNT_CHANGED", 0));
  issuer->sign_in("acc-1");
  EXPECT_TRUE(list(SocialListKind::blocks));
  EXPECT_EQ(count("GET", "/blocks"), 2u);

  // No session to be had (the ticket refused): once the session can be had, the list is read.
  clock.advance(60s);
  reset_module_session(*session);  // the held session is gone; the next call must exchange one
  issuer->failure = ModuleError{"MODULE_SESSION_UNAVAILABLE", 0};
  EXPECT_EQ(list(SocialListKind::requests).error(), social_error("MODULE_SESSION_UNAVAILABLE", 0));
  issuer->failure.reset();
  session->retry();
  EXPECT_TRUE(list(SocialListKind::requests));
  EXPECT_EQ(count("GET", "/friend-requests"), 1u);
}

// The pages of one friend list are one account's: a page read for another account ends it.
TEST_F(Social, FriendPagesOfAnotherAccountEndThePaging) {
  fake.set_friends_page_size(1);
  // Switches the signed-in account just before the second page obtains its credential.
  struct SwitchingSource final : ModuleCredentialSource {
    // Wraps the session and passes calls on, apart from the switch in obtain. Both references must
    // outlive the source.
    ModuleCredentialSource& inner;
    testing::ScriptedIssuer& issuer;
    int obtains = 0;
    SwitchingSource(ModuleCredentialSource& s, testing::ScriptedIssuer& i) : inner(s), issuer(i) {}
    ModuleResult<ModuleCredential> obtain_module_credential(std::string_view b, std::string_view g) override {
      // Page one obtains for acc-1; the switch on the second obtain gives page two a credential of
      // acc-2.
      if (++obtains == 2) issuer.sign_in("acc-2");
      return inner.obtain_module_credential(b, g);
    }
    ModuleResult<ModuleCredential> renew_module_credential(std::string_view b, std::string_view g,
                                                           const ModuleCredential& r) override {
      return inner.renew_module_credential(b, g, r);
    }
    ModuleResult<ModuleCredential> reissue_module_credential(std::string_view b, std::string_view g,
                                                             const ModuleCredential& r) override {
      return inner.reissue_module_credential(b, g, r);
    }
    std::optional<ModuleBinding> current_module_credential() override {
      return inner.current_module_credential();
    }
  } switching(*session, *issuer);
  SocialContext two_accounts{bases, switching, state};
  EXPECT_EQ(fetch_all_friends(two_accounts).error(), social_error("ACCOUNT_CHANGED", 0));
  // Both pages went out: the change is noticed for the second page, and the first page's friends
  // are not returned as a partial list.
  EXPECT_EQ(count("GET", "/friends"), 2u);
}

TEST_F(Social, AnActionInvalidatesWhatItChanged) {
  // Fills the five slots, and the clock stands still from here on, so a second request for a list
  // can be put down to invalidation and not to age.
  for (const auto kind : {SocialListKind::friends, SocialListKind::requests, SocialListKind::blocks,
                          SocialListKind::settings, SocialListKind::invites}) {
    ASSERT_TRUE(list(kind));
  }
  auto blocked = social_action_body(context, SocialOperation::of(SocialOp::blockPlayer, "p2"));
  ASSERT_TRUE(blocked);
  EXPECT_EQ(fake.block_ids(), std::vector<std::string>{"p2"});
  for (const auto kind : {SocialListKind::friends, SocialListKind::requests, SocialListKind::blocks,
                          SocialListKind::settings, SocialListKind::invites}) {
    ASSERT_TRUE(list(kind));
  }
  // Blocking a player can change friends, requests, blocks and invites, so these are read twice.
  // Settings are untouched by it and still come from memory.
  EXPECT_EQ(count("GET", "/friends"), 2u);
  EXPECT_EQ(count("GET", "/friend-requests"), 2u);
  EXPECT_EQ(count("GET", "/blocks"), 2u);
  EXPECT_EQ(count("GET", "/party-invites"), 2u);
  EXPECT_EQ(count("GET", "/settings"), 1u);
  // A failed action invalidates nothing.
  EXPECT_FALSE(social_action_body(context, SocialOperation::of(SocialOp::unblockPlayer, "nobody")));
  ASSERT_TRUE(list(SocialListKind::blocks));
  EXPECT_EQ(count("GET", "/blocks"), 2u);
}

// A read that was out while an action changed its list answers what it got, but the next read
// asks the service again: the copy from before the action is never served as fresh.
TEST_F(Social, AReadOutDuringAnActionIsNotServedAfterIt) {
  fake.add_player({"p3", "Cid"});
  FakeReply slow = FakeReply::json(200, R"({"incoming":[],"outgoing":[]})");
  slow.delay = 300ms;
  fake.script("GET", social("/friend-requests"), slow);
  auto reading = std::async(std::launch::async, [this] { return list(SocialListKind::requests); });
  const auto bound = std::chrono::steady_clock::now() + 20s;
  while (count("GET", "/friend-requests") < 1) {
    ASSERT_LT(std::chrono::steady_clock::now(), bound) << "the requests read never reached the service";
    std::this_thread::sleep_for(5ms);
  }
  // The action invalidates the requests slot while the older read is out; storing that read as
  // fresh would hide the new outgoing request.
  auto sent = social_action_body(context, SocialOperation::of(SocialOp::sendFriendRequest, "Cid"));
  ASSERT_TRUE(sent) << sent.error().code;
  auto before = reading.get();
  ASSERT_TRUE(before);
  EXPECT_TRUE((*before)["outgoing"].empty());
  auto after = list(SocialListKind::requests);
  ASSERT_TRUE(after);
  EXPECT_EQ(count("GET", "/friend-requests"), 2u);
  ASSERT_EQ((*after)["outgoing"].size(), 1u);
  EXPECT_EQ((*after)["outgoing"][0]["playerId"], "p3");
  // Once read after the action, the list is served from memory again.
  ASSERT_TRUE(list(SocialListKind::requests));
  EXPECT_EQ(count("GET", "/friend-requests"), 2u);
}

TEST_F(Social, AHiddenListIsNeverServedFromMemory) {
  // Reading friends also makes p1 a known target, which the party invite at the end depends on.
  ASSERT_TRUE(list(SocialListKind::friends));
  ASSERT_TRUE(list(SocialListKind::blocks));
  // Lets the blocks window run out so that the scripted 404 is fetched at all.
  clock.advance(21s);
  fake.script("GET", social("/blocks"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_EQ(list(SocialListKind::blocks).error(), social_error("SOCIAL_NOT_SERVED", 404));
  // The list read before the 404 is not brought back: a hidden operation is refused ahead of the
  // slot, forced or not, and the count stays 2.
  EXPECT_EQ(list(SocialListKind::blocks, true).error(), social_error("SOCIAL_NOT_SERVED", 404));
  EXPECT_EQ(count("GET", "/blocks"), 2u);
  fake.script("POST", social("/party-invites"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_FALSE(call(SocialOperation::of(SocialOp::sendPartyInvite, "p1")));  // p1 is a known friend
  EXPECT_EQ(state.hidden_operation_names(), (std::vector<std::string>{"listBlocks", "sendPartyInvite"}));
}

TEST_F(Social, AReadSignedOutLeavesTheStateUnbound) {
  issuer->sign_out();
  EXPECT_EQ(list(SocialListKind::friends).error(), social_error("MODULE_SESSION_UNAVAILABLE", 0));
  EXPECT_EQ(state.bound_account(), std::nullopt);
}

// Drives the state directly; no session is passed, as binding and storing are given the account by
// name.
TEST(SocialStateRecord, TargetsWaitsAndBinding) {
  testing::TestClock clock;
  SocialState state(nullptr, [&clock] { return clock.now(); });
  state.bind("acc-1");
  EXPECT_FALSE(state.target_known(SocialOperation::of(SocialOp::removeFriend, "p1")));
  // A friend request carries a typed name and not an id from a list, so there is nothing to look
  // up.
  EXPECT_TRUE(state.target_known(SocialOperation::of(SocialOp::sendFriendRequest, "Ann")));
  ASSERT_TRUE(state.store(
      "acc-1", SocialListKind::invites,
      fw::Json::parse(
          R"({"received":[{"inviteId":"i1","from":{"playerId":"p1"},"to":{"playerId":"me"}}],"sent":[]})")));
  EXPECT_TRUE(state.target_known(SocialOperation::of(SocialOp::removeFriend, "p1")));
  EXPECT_TRUE(state.target_known(SocialOperation::of(SocialOp::declinePartyInvite, "i1")));
  state.invalidate({SocialListKind::invites});
  EXPECT_TRUE(state.target_known(SocialOperation::of(SocialOp::removeFriend, "p1")));  // the value stays
  // The state is bound to acc-1, so a late result for acc-2 is turned away.
  EXPECT_FALSE(state.store("acc-2", SocialListKind::friends, fw::Json::object()));
  state.hide(SocialOp::sendPartyInvite);
  state.hide(SocialOp::listBlocks);
  state.hide(SocialOp::listBlocks);
  // Hidden in the other order and one of them twice: the names come back in a fixed order, without
  // repeats.
  EXPECT_EQ(state.hidden_operation_names(), (std::vector<std::string>{"listBlocks", "sendPartyInvite"}));
  state.start_wait(SocialRateGroup::reads, 100);
  state.start_wait(SocialRateGroup::reads, 5);  // replaced, also by an earlier one
  EXPECT_EQ(state.running_wait(SocialRateGroup::reads), 5u);
  // Binding the same account again keeps the record, while another account clears hidden
  // operations and waits.
  state.bind("acc-1");
  EXPECT_EQ(state.hidden_operation_names().size(), 2u);
  state.bind("acc-2");
  EXPECT_TRUE(state.hidden_operation_names().empty());
  EXPECT_EQ(state.running_wait(SocialRateGroup::reads), std::nullopt);
  state.reset();
  EXPECT_EQ(state.bound_account(), std::nullopt);
}

}  // namespace
}  // namespace qlm::game_modules
