/*
 * Checks the social protocol as plain functions, with no service behind them. An operation is
 * checked and turned into method, path, query and body; its JSON reply is parsed into a smaller
 * form and compared with the request, or mapped to an error code. Replies start from small valid
 * builders that a test spoils in one place, which shows whether a bad part drops one element or
 * refuses the whole reply. The last test pins the character tables that the name rules rest on.
 */
#include <gtest/gtest.h>

#include "game_modules/social_protocol.hpp"
#include "game_modules/gamename_protocol.hpp"
#include "text/unicode_text.hpp"

namespace qlm::game_modules {
namespace {

using nlohmann::json;

SocialOperation op(SocialOp o, std::optional<std::string> arg = std::nullopt) {
  return SocialOperation::of(o, std::move(arg));
}

json player(const std::string& id, const std::string& name = "Name") {
  return {{"playerId", id}, {"displayName", name}};
}
json friend_item(const std::string& id, json presence = {{"state", "online"}}) {
  json item = player(id);
  item["presence"] = std::move(presence);
  return item;
}
// A complete invite with UTC times ending in Z. Tests change one field at a time, so a rejection
// can be put down to that field.
json invite(const std::string& id, const std::string& status = "pending") {
  return {{"inviteId", id},
          {"from", player("from-1")},
          {"to", player("to-1")},
          {"status", status},
          {"createdAt", "2026-03-01T10:00:00Z"},
          {"expiresAt", "2026-03-01T10:05:00Z"}};
}

TEST(SocialProtocol, RequestsOnTheWire) {
  // Here query is the joined key=value text and an empty body means that none is sent;
  // presence(true) asks for hidden, presence(false) for friends.
  struct Case {
    SocialOperation operation;
    std::string method, path, query, body;
  } cases[] = {
      {op(SocialOp::listFriends), "GET", "/friends", "limit=100", ""},
      {op(SocialOp::listFriends, "c-1"), "GET", "/friends", "limit=100&cursor=c-1", ""},
      {op(SocialOp::removeFriend, "p1"), "DELETE", "/friends/p1", "", ""},
      {op(SocialOp::sendFriendRequest, "Ann"), "POST", "/friend-requests", "", R"({"displayName":"Ann"})"},
      {op(SocialOp::acceptFriendRequest, "p1"), "POST", "/friend-requests/p1/accept", "", ""},
      {op(SocialOp::blockPlayer, "p1"), "PUT", "/blocks/p1", "", ""},
      {SocialOperation::presence(true), "PUT", "/settings", "", R"({"presenceVisibility":"hidden"})"},
      {SocialOperation::presence(false), "PUT", "/settings", "", R"({"presenceVisibility":"friends"})"},
      {op(SocialOp::sendPartyInvite, "p1"), "POST", "/party-invites", "", R"({"toPlayerId":"p1"})"},
      {op(SocialOp::cancelPartyInvite, "i1"), "POST", "/party-invites/i1/cancel", "", ""},
  };
  for (const auto& c : cases) {
    const auto r = social_request(c.operation);
    std::string query;
    for (const auto& [k, v] : r.query) query += (query.empty() ? "" : "&") + k + "=" + v;
    EXPECT_EQ(r.method, c.method) << c.path;
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(query, c.query) << c.path;
    EXPECT_EQ(r.body ? r.body->dump() : "", c.body) << c.path;
  }
}

TEST(SocialProtocol, ArgumentRules) {
  EXPECT_TRUE(check_social_request(op(SocialOp::removeFriend, "a.b:c-d_e")));
  // A colon may come first, a dot may not, although both are fine further in.
  EXPECT_TRUE(check_social_request(op(SocialOp::removeFriend, ":x")));
  EXPECT_FALSE(check_social_request(op(SocialOp::removeFriend, ".abc")));
  EXPECT_FALSE(check_social_request(op(SocialOp::removeFriend, "")));
  EXPECT_FALSE(check_social_request(op(SocialOp::removeFriend, std::string(129, 'a'))));
  // The id becomes a path segment, so a slash would address another endpoint.
  EXPECT_FALSE(check_social_request(op(SocialOp::blockPlayer, "a/b")));
  EXPECT_TRUE(check_social_request(op(SocialOp::declinePartyInvite, std::string(16, 'i'))));
  EXPECT_FALSE(check_social_request(op(SocialOp::declinePartyInvite, std::string(15, 'i'))));
  // Seventeen characters pass the length rule, so it is the dots, fine in a player id, that are
  // refused.
  EXPECT_FALSE(check_social_request(op(SocialOp::declinePartyInvite, "invite.with.dots1")));
  EXPECT_TRUE(check_social_request(op(SocialOp::listFriends)));
  EXPECT_FALSE(check_social_request(op(SocialOp::listFriends, "bad cursor")));
  // The check expects an already normalised name and does not trim by itself; the next line shows
  // the order to keep.
  EXPECT_FALSE(check_social_request(op(SocialOp::sendFriendRequest, " Ann")));
  EXPECT_TRUE(check_social_request(op(SocialOp::sendFriendRequest, *normalize_display_name(" Ann "))));
}

TEST(SocialProtocol, DisplayNames) {
  EXPECT_EQ(normalize_display_name("  Ann Lee \u3000"), "Ann Lee");
  EXPECT_EQ(normalize_display_name("Cafe\u0301"), "Caf\u00e9");  // composed
  EXPECT_EQ(normalize_display_name("a\u00a0b"), std::nullopt);   // a no-break space inside
  EXPECT_EQ(normalize_display_name("a\nb"), std::nullopt);
  EXPECT_EQ(normalize_display_name("a\u200bb"), std::nullopt);
  EXPECT_EQ(normalize_display_name("a\u2028b"), std::nullopt);
  EXPECT_EQ(normalize_display_name("a\ue000"), std::nullopt);
  EXPECT_EQ(normalize_display_name(std::string(32, 'x')), std::string(32, 'x'));
  EXPECT_EQ(normalize_display_name(std::string(33, 'x')), std::nullopt);
  EXPECT_EQ(normalize_display_name("   "), std::nullopt);

  // Received names are treated more gently than typed ones: the direction mark U+202E is stripped,
  // where normalize_display_name refuses a format character such as U+200B.
  EXPECT_EQ(clean_display_name(" Ann\u202e "), "Ann");
  EXPECT_EQ(clean_display_name("\u200f  "), std::nullopt);
  EXPECT_EQ(clean_display_name(std::string(33, 'x')), std::nullopt);  // counted as received
  EXPECT_EQ(clean_display_name(std::string(32, 'x')), std::string(32, 'x'));
  EXPECT_EQ(clean_display_name(5), std::nullopt);
}

TEST(SocialProtocol, FriendPages) {
  const auto page = [](json reply) { return parse_social_response(op(SocialOp::listFriends), reply); };
  json items = json::array();
  // 97 good friends plus three elements that get dropped make exactly 100: an id with a leading
  // dot, a presence that is a string, and a repeated id.
  for (int i = 0; i < 97; ++i) items.push_back(friend_item("p" + std::to_string(i)));
  items.push_back(friend_item(".bad"));
  items.push_back(json{{"playerId", "p-x"}, {"displayName", "X"}, {"presence", "online"}});
  items.push_back(friend_item("p0"));  // a repeat
  auto read = page({{"items", items}, {"nextCursor", nullptr}});
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["items"].size(), 97u);
  EXPECT_EQ((*read)["nextCursor"], nullptr);
  // The limit counts elements as received, before bad ones are dropped: 98 usable friends among
  // 101 elements still refuse the page.
  items.push_back(friend_item("p-101"));
  EXPECT_FALSE(page({{"items", items}, {"nextCursor", nullptr}}));  // 101 elements
  // nextCursor must be present, with null on the last page. A missing, malformed or non-string one
  // refuses the page, since it would not tell whether more follows.
  EXPECT_FALSE(page({{"items", json::array()}}));
  EXPECT_FALSE(page({{"items", json::array()}, {"nextCursor", "bad cursor"}}));
  EXPECT_FALSE(page({{"items", json::array()}, {"nextCursor", 5}}));
  auto states = page({{"items",
                       {friend_item("a", {{"state", "Online"}}), friend_item("b", {{"state", "hub"}}),
                        friend_item("c", json::object())}},
                      {"nextCursor", "next-1"}});
  ASSERT_TRUE(states);
  // States are matched by exact case, so Online is unknown; unknown and missing states both read
  // as offline and keep the friend.
  EXPECT_EQ((*states)["items"][0]["state"], "offline");
  EXPECT_EQ((*states)["items"][1]["state"], "hub");
  EXPECT_EQ((*states)["items"][2]["state"], "offline");
  EXPECT_EQ((*states)["nextCursor"], "next-1");
  EXPECT_EQ((*states)["items"][0],
            (fw::Json{{"playerId", "a"}, {"displayName", "Name"}, {"state", "offline"}}));
}

TEST(SocialProtocol, InvitesAndEntries) {
  const auto invites = [](json reply) {
    return parse_social_response(op(SocialOp::listPartyInvites), reply);
  };
  // A failure reason survives where the status is failed and the reason is a known one. The other
  // two invites stay in the list and lose just that field.
  json failed_full = invite("iiiiiiiiiiiiiiii01", "failed");
  failed_full["failureReason"] = "PARTY_FULL";
  json declined_full = invite("iiiiiiiiiiiiiiii02", "declined");
  declined_full["failureReason"] = "PARTY_FULL";
  json failed_other = invite("iiiiiiiiiiiiiiii03", "failed");
  failed_other["failureReason"] = "OTHER";
  // The same instant written with an offset in place of Z: the invite is dropped.
  json offset = invite("iiiiiiiiiiiiiiii04");
  offset["createdAt"] = "2026-03-01T10:00:00+00:00";
  auto read =
      invites({{"received",
                {failed_full, declined_full, failed_other, offset, invite("iiiiiiiiiiiiiiii05", "CLOSED"),
                 invite("iiiiiiiiiiiiiiii06", "superseded"), invite("iiiiiiiiiiiiiiii01")}},
               {"sent", json::array()}});
  ASSERT_TRUE(read);
  const auto& received = (*read)["received"];
  // Seven go in; the one with the offset time and the repeated 01 fall out, which leaves five.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0]["failureReason"], "PARTY_FULL");
  EXPECT_FALSE(received[1].contains("failureReason"));
  EXPECT_FALSE(received[2].contains("failureReason"));
  EXPECT_EQ(received[3]["status"], "closed");
  EXPECT_EQ(received[4]["status"], "superseded");
  json many = json::array();
  // The numbers 10 to 30 keep the ids distinct and 16 characters long, so it is the count of 21
  // that refuses the reply.
  for (int i = 0; i < 21; ++i) many.push_back(invite("iiiiiiiiiiiiii" + std::to_string(10 + i)));
  EXPECT_FALSE(invites({{"received", many}, {"sent", json::array()}}));

  // Of these three, b falls out for its time format and the second a as a repeat; the nested
  // player of the first is flattened into the entry.
  json entries = json::array();
  entries.push_back({{"player", player("a")}, {"createdAt", "2026-03-01T10:00:00Z"}});
  entries.push_back({{"player", player("b")}, {"createdAt", "2026-03-01T10:00:00+00:00"}});
  entries.push_back({{"player", player("a", "Again")}, {"createdAt", "2026-03-01T10:00:00Z"}});
  auto blocks = parse_social_response(op(SocialOp::listBlocks), {{"items", entries}});
  ASSERT_TRUE(blocks);
  EXPECT_EQ((*blocks)["items"],
            fw::Json::parse(R"([{"playerId":"a","displayName":"Name","createdAt":"2026-03-01T10:00:00Z"}])"));
  // The outgoing list is missing, which refuses the reply instead of reading as empty.
  EXPECT_FALSE(parse_social_response(op(SocialOp::listFriendRequests), {{"incoming", entries}}));
}

TEST(SocialProtocol, SingleRepliesAndTheirMatch) {
  auto sent = parse_social_response(op(SocialOp::sendFriendRequest, "Ann"),
                                    {{"outcome", "whatever"}, {"player", player("p1", "Ann")}});
  ASSERT_TRUE(sent);
  // An unknown outcome is still a success, so it gets a neutral word; a missing player or an
  // unknown visibility refuses the reply.
  EXPECT_EQ((*sent)["outcome"], "done");
  EXPECT_FALSE(parse_social_response(op(SocialOp::sendFriendRequest, "Ann"), {{"outcome", "requested"}}));
  EXPECT_FALSE(parse_social_response(op(SocialOp::getSocialSettings), {{"presenceVisibility", "everyone"}}));
  auto accepted = parse_social_response(
      op(SocialOp::acceptPartyInvite, "iiiiiiiiiiiiiiii01"),
      {{"invite", invite("iiiiiiiiiiiiiiii01", "accepted")}, {"join", {{"state", "Joined"}}}});
  ASSERT_TRUE(accepted);
  EXPECT_EQ((*accepted)["join"]["state"], "unknown");
  EXPECT_TRUE(social_reply_matches_request(op(SocialOp::acceptPartyInvite, "iiiiiiiiiiiiiiii01"), *accepted));
  // Parsing does not compare ids: invite 01 is a fine reply in itself, and the separate match
  // finds that 09 was asked for.
  auto declined = parse_social_response(op(SocialOp::declinePartyInvite, "iiiiiiiiiiiiiiii09"),
                                        invite("iiiiiiiiiiiiiiii01"));
  ASSERT_TRUE(declined);
  EXPECT_FALSE(
      social_reply_matches_request(op(SocialOp::declinePartyInvite, "iiiiiiiiiiiiiiii09"), *declined));
  // This request names a player and no invite id; the builder's recipient is to-1, not someone.
  EXPECT_FALSE(social_reply_matches_request(op(SocialOp::sendPartyInvite, "someone"), *declined));
  EXPECT_FALSE(parse_social_response(op(SocialOp::listBlocks), json::array()));
}

TEST(SocialProtocol, ErrorCodes) {
  // Pairs a status and an optional body code with the resulting code. For 403, 404 and 409 known
  // body codes decide and the rest become UNKNOWN; 404 with NOT_FOUND turns into
  // SOCIAL_NOT_SERVED, so an operation that is not served can be told from a missing invite.
  struct Case {
    std::uint16_t status;
    std::optional<std::string> code;
    const char* expected;
  } cases[] = {
      {400, "ANY", "VALIDATION_FAILED"},       {401, std::nullopt, "UNAUTHORIZED"},
      {403, "NOT_FRIENDS", "NOT_FRIENDS"},     {403, "MODULE_SESSION_REQUIRED", "MODULE_SESSION_REQUIRED"},
      {403, std::nullopt, "UNKNOWN"},          {404, "NOT_FOUND", "SOCIAL_NOT_SERVED"},
      {404, std::nullopt, "UNKNOWN"},          {404, "INVITE_NOT_FOUND", "INVITE_NOT_FOUND"},
      {409, "INVITE_CLOSED", "INVITE_CLOSED"}, {409, "OTHER", "UNKNOWN"},
      {429, std::nullopt, "RATE_LIMITED"},     {503, std::nullopt, "SERVER_UNAVAILABLE"},
      {418, std::nullopt, "UNKNOWN"},          {302, std::nullopt, "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(social_error_code(c.status, c.code), c.expected) << c.status;
  // Optional fields appear in the JSON when they are set: the first error has no inviteStatus, the
  // second no retryAfterSecs.
  SocialError limited = social_error("RATE_LIMITED", 429);
  limited.retry_after_secs = 30;
  EXPECT_EQ(serialize_social_error(limited),
            fw::Json::parse(R"({"code":"RATE_LIMITED","status":429,"retryAfterSecs":30})"));
  SocialError closed = social_error("INVITE_CLOSED", 409);
  closed.invite_status = "expired";
  EXPECT_EQ(serialize_social_error(closed),
            fw::Json::parse(R"({"code":"INVITE_CLOSED","status":409,"inviteStatus":"expired"})"));
}

}  // namespace
}  // namespace qlm::game_modules

namespace qlm::game_modules {
namespace {

// Letters added in Unicode 16 and 17 are letters to every rule that names categories, as the
// Parts' Unicode 17 tables have them (not unassigned, as a Unicode 15 table would say).
TEST(UnicodeTables, LettersOfUnicodeSixteenAndSeventeen) {
  // The same character as a code point, for the table lookups, and as UTF-8, for the name rules;
  // added is printed on failure.
  struct Letter {
    char32_t code;
    const char* utf8;
    const char* added;
  } letters[] = {
      {0x1C89, "\xE1\xB2\x89", "16.0 (Cyrillic capital tje)"},
      {0x1E5D0, "\xF0\x9E\x97\x90", "16.0 (Ol Onal)"},
      {0xA7CE, "\xEA\x9F\x8E", "17.0 (Latin capital pinwheel s)"},
      {0x1E6C0, "\xF0\x9E\x9B\x80", "17.0 (Tai Yo)"},
  };
  for (const auto& l : letters) {
    EXPECT_EQ(text::category_group(l.code), text::CategoryGroup::letter) << l.added;
    EXPECT_FALSE(text::is_unassigned(l.code)) << l.added;
    // The letter goes through three name rules that must agree; a table that called it unassigned
    // could make a valid name fail.
    const std::string name = std::string("Ann") + l.utf8;
    // A friend request with the name is valid, a friend's name keeps the letter, and an in-game
    // name of the service with it is a good reply.
    EXPECT_EQ(normalize_display_name(name), name) << l.added;
    EXPECT_EQ(clean_display_name(json(name)), name) << l.added;
    EXPECT_TRUE(is_valid_game_name(name)) << l.added;
  }
  // What stays unassigned, and the ends of the table.
  EXPECT_TRUE(text::is_unassigned(0x0378));
  EXPECT_TRUE(text::is_unassigned(0x10FFFF));
  // One past the last code point: a value outside Unicode is answered as unassigned.
  EXPECT_TRUE(text::is_unassigned(0x110000));
  EXPECT_TRUE(text::is_control_char(0x0000));
  EXPECT_TRUE(text::is_surrogate(0xD800));
  EXPECT_TRUE(text::is_private_use(0xE000));
  EXPECT_TRUE(text::is_format_char(0x200B));
  EXPECT_EQ(text::category_group(U'A'), text::CategoryGroup::letter);
  EXPECT_EQ(text::category_group(0x0301), text::CategoryGroup::mark);
  EXPECT_EQ(text::category_group(U' '), text::CategoryGroup::separator);
  EXPECT_EQ(text::category_group(0x1F600), text::CategoryGroup::symbol);
}

}  // namespace
}  // namespace qlm::game_modules
