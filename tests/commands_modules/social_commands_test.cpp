/*
 * Takes the social commands through a whole session against the module fake: reading lists, acting
 * on friends and invites, and failing. Besides the replies, the tests count the requests that
 * reached the fake, which shows when a list came from the cache and when a bad argument was
 * stopped early. The first test is one long sequence in which later counts include earlier calls,
 * so adding or moving a call there changes the numbers expected after it.
 */
#include <gtest/gtest.h>

#include "modules_app.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using fw::Json;
using testing::ModulesApp;

// Gives the fake's full path for a social route: "/friends" becomes the path of "/social/friends".
std::string social(const std::string& below) { return ModuleServiceFake::path("/social" + below); }

TEST(SocialCommands, ListsAndActionsThroughTheHost) {
  ModulesApp h;
  // Must come before sign_in: it shows the answer when there is no account to make a module
  // session from.
  auto [s0, signed_out] = h.call("native_social_friends", {{"forced", false}});
  EXPECT_EQ(s0, 400);
  EXPECT_EQ(signed_out, Json::parse(R"({"code":"MODULE_SESSION_UNAVAILABLE","status":0})"));

  h.sign_in("acc-1");
  h.module_fake->add_friend({"p1", "Ann"});
  h.module_fake->add_incoming_request({"p2", "Bob"});
  // `forced` is a required boolean: left out or null, the call is refused before it runs.
  for (const auto& args : {Json::object(), Json{{"forced", nullptr}}}) {
    auto [status, refused] = h.call("native_social_friends", args);
    EXPECT_EQ(status, 400);
    EXPECT_TRUE(refused.is_string() && refused.get<std::string>().starts_with("invalid args `forced`"))
        << refused.dump();
  }
  // Neither the signed-out call nor the two refused ones got as far as the service.
  EXPECT_EQ(h.module_fake->count("GET", social("/friends")), 0u);
  auto [s1, friends] = h.call("native_social_friends", {{"forced", false}});
  ASSERT_EQ(s1, 200) << friends.dump();
  EXPECT_EQ(
      friends,
      Json::parse(R"({"items":[{"playerId":"p1","displayName":"Ann","state":"online"}],"complete":true})"));

  auto [s2, accepted] = h.call("native_social_accept_friend_request", {{"playerId", "p2"}});
  EXPECT_EQ(s2, 200);
  EXPECT_EQ(accepted, nullptr);
  auto [s3, after] = h.call("native_social_friends", {{"forced", false}});
  EXPECT_EQ(after["items"].size(), 2u);  // the accept made the cached list stale
  // The first read and one more after the accept. The second call was not forced, so only the
  // stale mark can have caused the new request.
  EXPECT_EQ(h.module_fake->count("GET", social("/friends")), 2u);

  h.module_fake->add_player({"p3", "Cleo"});
  // The spaces around the name are removed before sending, as the body checked below shows.
  auto [s4, requested] = h.call("native_social_send_friend_request", {{"displayName", "  Cleo "}});
  ASSERT_EQ(s4, 200) << requested.dump();
  EXPECT_EQ(requested["outcome"], "requested");
  EXPECT_EQ(
      Json::parse(h.module_fake->requests_to("POST", social("/friend-requests")).back().body)["displayName"],
      "Cleo");
  // One name is too long at 33 characters and the other holds a line break. Status 0 shows that
  // the service was not asked.
  for (const std::string& bad : std::vector<std::string>{std::string(33, 'x'), "two\nlines"}) {
    EXPECT_EQ(h.call("native_social_send_friend_request", {{"displayName", bad}}).second,
              Json::parse(R"({"code":"INVALID_ARGUMENT","status":0})"));
  }
  EXPECT_EQ(h.call("native_social_remove_friend", {{"playerId", ".p1"}}).second,
            Json::parse(R"({"code":"INVALID_ARGUMENT","status":0})"));
  // Still only Cleo's request, so neither refused name was sent.
  EXPECT_EQ(h.module_fake->count("POST", social("/friend-requests")), 1u);

  // The boolean argument becomes the word "hidden" in the setting; the forced read below then
  // fetches it again.
  auto [s5, hidden] = h.call("native_social_set_presence_hidden", {{"hidden", true}});
  EXPECT_EQ(hidden, Json::parse(R"({"presenceVisibility":"hidden"})"));
  EXPECT_EQ(h.module_fake->presence_visibility(), "hidden");
  auto [s6, settings] = h.call("native_social_settings", {{"forced", true}});
  EXPECT_EQ(settings, Json::parse(R"({"presenceVisibility":"hidden"})"));

  auto [s7, invite] = h.call("native_social_send_party_invite", {{"playerId", "p1"}});
  ASSERT_EQ(s7, 200) << invite.dump();
  EXPECT_EQ(invite["to"]["playerId"], "p1");
  auto [s8, invites] = h.call("native_social_invites", {{"forced", false}});
  EXPECT_EQ(invites["sent"].size(), 1u);
  auto [s9, canceled] = h.call("native_social_cancel_party_invite", {{"inviteId", invite["inviteId"]}});
  EXPECT_EQ(canceled["status"], "canceled");
  // Cancelling the same invite twice is an error, and the reply says what state the invite is
  // already in.
  auto [s10, again] = h.call("native_social_cancel_party_invite", {{"inviteId", invite["inviteId"]}});
  EXPECT_EQ(again, Json::parse(R"({"code":"INVITE_CLOSED","status":409,"inviteStatus":"canceled"})"));

  // Lists the social actions the service turned out not to offer. It starts empty and gains
  // "listBlocks" only after the 404 below.
  auto [s11, names] = h.call("native_social_hidden");
  EXPECT_EQ(names, Json::array());
  // The service's NOT_FOUND is reported as SOCIAL_NOT_SERVED: for this list, a 404 means the route
  // is not there.
  h.module_fake->script("GET", social("/blocks"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_EQ(h.call("native_social_blocks", {{"forced", false}}).second,
            Json::parse(R"({"code":"SOCIAL_NOT_SERVED","status":404})"));
  EXPECT_EQ(h.call("native_social_hidden").second, Json::parse(R"(["listBlocks"])"));

  // The body is empty, so the code comes from the 429 alone, and the header's text "30" becomes
  // the number 30.
  FakeReply limited = FakeReply::json(429, "");
  limited.headers.emplace_back("Retry-After", "30");
  h.module_fake->script("GET", social("/friend-requests"), limited);
  EXPECT_EQ(h.call("native_social_requests", {{"forced", false}}).second,
            Json::parse(R"({"code":"RATE_LIMITED","status":429,"retryAfterSecs":30})"));
}

TEST(SocialCommands, SignOutClearsTheLists) {
  ModulesApp h;
  h.sign_in("acc-1");
  h.module_fake->add_friend({"p1", "Ann"});
  // Makes the hidden list non-empty before the sign-out; otherwise finding it empty afterwards
  // would prove nothing.
  h.module_fake->script("GET", social("/blocks"), FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  ASSERT_EQ(h.call("native_social_friends", {{"forced", false}}).first, 200);
  ASSERT_EQ(h.call("native_social_blocks", {{"forced", false}}).first, 400);
  EXPECT_EQ(h.call("native_social_hidden").second, Json::parse(R"(["listBlocks"])"));
  ASSERT_EQ(h.call("qlmid_logout").first, 200);
  // The state lets go of its account during the logout itself, without waiting for the next social
  // call.
  EXPECT_EQ(h.social->bound_account(), std::nullopt);
  EXPECT_EQ(h.call("native_social_hidden").second, Json::array());
  // Signs in as the same account on purpose: its old list must be gone because of the sign-out,
  // not because another account took over.
  h.sign_in("acc-1");
  ASSERT_EQ(h.call("native_social_friends", {{"forced", false}}).first, 200);
  EXPECT_EQ(h.module_fake->count("GET", social("/friends")), 2u);  // nothing was kept
}

}  // namespace
}  // namespace qlm::commands
