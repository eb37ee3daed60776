/*
 * Turns a social operation into an HTTP request and the service's JSON answer into a checked
 * value, or an error status into a code. An operation passes check_social_request before
 * social_request builds its method, path, query and body. A reply then goes through
 * parse_social_response, which copies only checked members into a fresh value, and
 * social_reply_matches_request compares that rebuilt value with the argument sent. The parsers
 * refuse a reply whose outer shape is wrong, but in lists they skip single bad entries. Nothing
 * here keeps state between calls.
 */
#include "game_modules/social_protocol.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "app/record_codec.hpp"
#include "game_modules/module_error_body.hpp"
#include "text/unicode_text.hpp"
#include "platform/rfc3339.hpp"
#include "text/unicode_space.hpp"
#include "platform/json_read.hpp"

// A social failure toward the interface: "code", "status", then the others only when present.
template <>
struct qlm::app::RecordForm<qlm::game_modules::SocialError> {
  using T = qlm::game_modules::SocialError;
  static constexpr std::string_view name = "SocialError";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple_cat(service_failure_fields(), std::tuple{omitted("retryAfterSecs", &T::retry_after_secs),
                                                          omitted("inviteStatus", &T::invite_status)});
};

namespace qlm::game_modules {
namespace {

using platform::json_member;
using platform::json_text;

using nlohmann::json;

// Indexed by the numeric value of SocialOp, so the order must follow the enum exactly. An entry
// too few would still compile and leave an empty name at the end.
constexpr std::array<std::string_view, kSocialOpCount> kNames{
    "listFriends",         "removeFriend",        "listFriendRequests", "sendFriendRequest",
    "acceptFriendRequest", "deleteFriendRequest", "listBlocks",         "blockPlayer",
    "unblockPlayer",       "getSocialSettings",   "putSocialSettings",  "listPartyInvites",
    "sendPartyInvite",     "acceptPartyInvite",   "declinePartyInvite", "cancelPartyInvite"};

// Written out as ranges so that the result does not depend on the locale and a byte above 0x7F is
// simply refused.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Decides which check the argument gets in check_social_request. sendFriendRequest is absent
// because it addresses a player by display name, not by id.
bool takes_player_id(SocialOp op) {
  switch (op) {
    case SocialOp::removeFriend:
    case SocialOp::acceptFriendRequest:
    case SocialOp::deleteFriendRequest:
    case SocialOp::blockPlayer:
    case SocialOp::unblockPlayer:
    case SocialOp::sendPartyInvite:
      return true;
    default:
      return false;
  }
}

bool takes_invite_id(SocialOp op) {
  return op == SocialOp::acceptPartyInvite || op == SocialOp::declinePartyInvite ||
         op == SocialOp::cancelPartyInvite;
}

// Covers C0 controls, DEL with the C1 controls, and the marks, embeddings, overrides and isolates
// that change text direction. The rest is left to the Unicode category tests. Characters matched
// here are dropped from a received name rather than making it invalid.
bool cleaned_away(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || text::is_format_char(c) ||
         text::is_private_use(c) || text::is_unassigned(c);
}

// All or nothing: a bad id or a name that is empty after cleaning yields no player. The caller
// chooses what that means: parse_player_entries skips the entry, while parse_invite gives up the
// whole invite.
std::optional<fw::Json> parse_player(const json& value) {
  const auto* id = json_text(json_member(value, "playerId"));
  if (!id || !is_player_id(*id)) return std::nullopt;
  auto name = clean_display_name(json_member(value, "displayName"));
  if (!name) return std::nullopt;
  fw::Json out = fw::Json::object();
  out["playerId"] = *id;
  out["displayName"] = std::move(*name);
  return out;
}

// Every member except failureReason is required, and the first one missing or malformed rejects
// the invite. The status is the one member that is normalised instead of refused for its content,
// so callers see the normalised word and not the one received.
std::optional<fw::Json> parse_invite(const json& value) {
  const auto* id = json_text(json_member(value, "inviteId"));
  if (!id || !is_invite_id(*id)) return std::nullopt;
  auto from = parse_player(json_member(value, "from"));
  if (!from) return std::nullopt;
  auto to = parse_player(json_member(value, "to"));
  if (!to) return std::nullopt;
  const auto* status = json_text(json_member(value, "status"));
  if (!status) return std::nullopt;
  const std::string normal = normalize_invite_status(*status);
  const auto* created = json_text(json_member(value, "createdAt"));
  if (!created || !is_social_timestamp(*created)) return std::nullopt;
  const auto* expires = json_text(json_member(value, "expiresAt"));
  if (!expires || !is_social_timestamp(*expires)) return std::nullopt;
  fw::Json out = fw::Json::object();
  out["inviteId"] = *id;
  out["from"] = std::move(*from);
  out["to"] = std::move(*to);
  out["status"] = normal;
  out["createdAt"] = *created;
  out["expiresAt"] = *expires;
  // The reason is passed on only for a failed invite and only when it is the one known value; any
  // other reason is dropped without rejecting the invite.
  if (normal == "failed") {
    if (const auto* reason = json_text(json_member(value, "failureReason"));
        reason && *reason == "PARTY_FULL") {
      out["failureReason"] = "PARTY_FULL";
    }
  }
  return out;
}

// A missing list or one above cap fails the whole reply, whereas a bad entry costs only itself:
// three entries with one malformed timestamp give two. The nested "player" object is flattened, so
// playerId and displayName sit directly on the entry, which is the shape names_player in the state
// code searches when it gets no outer key.
std::optional<fw::Json> parse_player_entries(const json& reply, const char* name, std::size_t cap) {
  const json& list = json_member(reply, name);
  if (!list.is_array() || list.size() > cap) return std::nullopt;
  fw::Json out = fw::Json::array();
  std::set<std::string> seen;
  for (const auto& element : list) {
    auto player = parse_player(json_member(element, "player"));
    if (!player) continue;
    const auto* created = json_text(json_member(element, "createdAt"));
    if (!created || !is_social_timestamp(*created)) continue;
    // Comes after the other checks so that an invalid entry does not claim the id. A later valid
    // entry with the same id is still taken; among valid duplicates the first wins.
    if (!seen.insert((*player)["playerId"].get<std::string>()).second) continue;
    fw::Json entry = fw::Json::object();
    entry["playerId"] = (*player)["playerId"];
    entry["displayName"] = (*player)["displayName"];
    entry["createdAt"] = *created;
    out.push_back(std::move(entry));
  }
  return out;
}

// The same policy as parse_player_entries, with a limit of 20 invites and the invite id as the key
// for duplicates.
std::optional<fw::Json> parse_invite_list(const json& reply, const char* name) {
  const json& list = json_member(reply, name);
  if (!list.is_array() || list.size() > 20) return std::nullopt;
  fw::Json out = fw::Json::array();
  std::set<std::string> seen;
  for (const auto& element : list) {
    auto invite = parse_invite(element);
    // The order of the test matters: an invite that failed to parse has no id to read, and the
    // short circuit keeps it from being dereferenced.
    if (!invite || !seen.insert((*invite)["inviteId"].get<std::string>()).second) continue;
    out.push_back(std::move(*invite));
  }
  return out;
}

// Builds one page as "items" and "nextCursor". Here the player members sit directly on the
// element, not under "player" as in the request and block lists. The limit of 100 equals the limit
// that social_request asks for.
std::optional<fw::Json> parse_friends_page(const json& reply) {
  const json& items = json_member(reply, "items");
  if (!items.is_array() || items.size() > 100) return std::nullopt;
  fw::Json out_items = fw::Json::array();
  std::set<std::string> seen;
  for (const auto& element : items) {
    const auto* id = json_text(json_member(element, "playerId"));
    if (!id || !is_player_id(*id)) continue;
    auto name = clean_display_name(json_member(element, "displayName"));
    if (!name) continue;
    const json& presence = json_member(element, "presence");
    // A friend without a presence object is skipped, but one whose presence holds an unknown or
    // missing state is kept and shown as "offline".
    if (!presence.is_object()) continue;
    if (!seen.insert(*id).second) continue;
    std::string state = "offline";
    if (const auto* s = json_text(json_member(presence, "state"));
        s && (*s == "online" || *s == "hub" || *s == "match")) {
      state = *s;
    }
    fw::Json entry = fw::Json::object();
    entry["playerId"] = *id;
    entry["displayName"] = std::move(*name);
    entry["state"] = std::move(state);
    out_items.push_back(std::move(entry));
  }
  // An absent cursor is an invalid page, while an explicit null marks the last one. The test must
  // also come before the lookup below, because operator[] on a const json requires the key to
  // exist.
  if (!reply.contains("nextCursor")) return std::nullopt;
  const json& cursor = reply["nextCursor"];
  fw::Json next = nullptr;
  if (const auto* c = json_text(cursor)) {
    // This cursor is what a caller sends back as the next listFriends argument, so it has to
    // satisfy the same check that check_social_request applies there.
    if (!is_social_cursor(*c)) return std::nullopt;
    next = *c;
  } else if (!cursor.is_null()) {
    return std::nullopt;
  }
  fw::Json out = fw::Json::object();
  out["items"] = std::move(out_items);
  out["nextCursor"] = std::move(next);
  return out;
}

// There is no fallback for an unknown visibility: guessing could show the player a privacy setting
// that is not in force, so the reply is refused.
std::optional<fw::Json> parse_settings(const json& reply) {
  const auto* visibility = json_text(json_member(reply, "presenceVisibility"));
  if (!visibility || (*visibility != "friends" && *visibility != "hidden")) return std::nullopt;
  return fw::Json{{"presenceVisibility", *visibility}};
}

}  // namespace

std::string_view social_operation_name(SocialOp op) noexcept { return kNames[static_cast<std::size_t>(op)]; }

// Operations in one group share one wait in SocialState. The default gathers the remaining
// changes, from removing a friend to cancelling an invite, so a new enumerator lands there unless
// it gets its own case.
SocialRateGroup social_rate_group(SocialOp op) noexcept {
  switch (op) {
    case SocialOp::listFriends:
    case SocialOp::listFriendRequests:
    case SocialOp::listBlocks:
    case SocialOp::getSocialSettings:
    case SocialOp::listPartyInvites:
      return SocialRateGroup::reads;
    case SocialOp::sendFriendRequest:
      return SocialRateGroup::friend_requests;
    case SocialOp::sendPartyInvite:
      return SocialRateGroup::party_invites;
    default:
      return SocialRateGroup::changes;
  }
}

bool social_reply_is_null(SocialOp op) noexcept {
  return op == SocialOp::removeFriend || op == SocialOp::acceptFriendRequest ||
         op == SocialOp::deleteFriendRequest || op == SocialOp::blockPlayer || op == SocialOp::unblockPlayer;
}

// The first two values fill the ServiceFailure base; the optional members start empty and are set
// by whoever knows them.
SocialError social_error(std::string_view code, std::uint16_t status) {
  return {std::string(code), status, {}, {}};
}
SocialError invalid_social_response(std::uint16_t status) { return social_error("INVALID_RESPONSE", status); }

// A record that cannot be encoded becomes an empty object, so the caller gets JSON in either case.
fw::Json serialize_social_error(const SocialError& error) {
  return app::to_json_value(error).value_or(fw::Json::object());
}

// Precondition: check_social_request accepted the operation. The argument goes into the path
// without escaping, which works because the id checks admit no slash, percent sign, question mark
// or space. A missing argument would become an empty path segment.
SocialRequest social_request(const SocialOperation& o) {
  const std::string arg = o.argument.value_or("");
  switch (o.op) {
    case SocialOp::listFriends: {
      SocialRequest r{"GET", "/friends", {{"limit", "100"}}, std::nullopt};
      // Tests the optional and not arg, so that the first page is asked for without a cursor
      // parameter instead of with an empty one.
      if (o.argument) r.query.emplace_back("cursor", arg);
      return r;
    }
    case SocialOp::removeFriend:
      return {"DELETE", "/friends/" + arg, {}, std::nullopt};
    case SocialOp::listFriendRequests:
      return {"GET", "/friend-requests", {}, std::nullopt};
    case SocialOp::sendFriendRequest:
      return {"POST", "/friend-requests", {}, json{{"displayName", arg}}};
    case SocialOp::acceptFriendRequest:
      return {"POST", "/friend-requests/" + arg + "/accept", {}, std::nullopt};
    case SocialOp::deleteFriendRequest:
      return {"DELETE", "/friend-requests/" + arg, {}, std::nullopt};
    case SocialOp::listBlocks:
      return {"GET", "/blocks", {}, std::nullopt};
    case SocialOp::blockPlayer:
      return {"PUT", "/blocks/" + arg, {}, std::nullopt};
    case SocialOp::unblockPlayer:
      return {"DELETE", "/blocks/" + arg, {}, std::nullopt};
    case SocialOp::getSocialSettings:
      return {"GET", "/settings", {}, std::nullopt};
    case SocialOp::putSocialSettings:
      return {"PUT", "/settings", {}, json{{"presenceVisibility", o.hidden ? "hidden" : "friends"}}};
    case SocialOp::listPartyInvites:
      return {"GET", "/party-invites", {}, std::nullopt};
    case SocialOp::sendPartyInvite:
      return {"POST", "/party-invites", {}, json{{"toPlayerId", arg}}};
    case SocialOp::acceptPartyInvite:
      return {"POST", "/party-invites/" + arg + "/accept", {}, std::nullopt};
    case SocialOp::declinePartyInvite:
      return {"POST", "/party-invites/" + arg + "/decline", {}, std::nullopt};
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case SocialOp::cancelPartyInvite:
      break;
  }
  return {"POST", "/party-invites/" + arg + "/cancel", {}, std::nullopt};
}

// Arguments are judged, never corrected. Operations that need no argument pass even when one is
// set, since social_request ignores it for them.
bool check_social_request(const SocialOperation& o) {
  if (takes_player_id(o.op)) return o.argument && is_player_id(*o.argument);
  if (takes_invite_id(o.op)) return o.argument && is_invite_id(*o.argument);
  if (o.op == SocialOp::sendFriendRequest) {
    if (!o.argument) return false;
    const auto normal = normalize_display_name(*o.argument);
    // The name must already be in normal form: " Bob" normalises to "Bob", differs from the
    // argument and is refused. The caller therefore runs normalize_display_name first and sends
    // its result.
    return normal && *normal == *o.argument;
  }
  if (o.op == SocialOp::listFriends) return !o.argument || is_social_cursor(*o.argument);
  return true;
}

// One to 128 bytes. A dot is allowed inside but not in front, so "a.b" passes while "." and ".."
// do not; this matters because the id becomes a path segment.
bool is_player_id(std::string_view t) noexcept {
  if (t.empty() || t.size() > 128) return false;
  const char first = t[0];
  if (!(ascii_alnum(first) || first == '-' || first == ':' || first == '_')) return false;
  return std::ranges::all_of(
      t.substr(1), [](char c) { return ascii_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_'; });
}

bool is_invite_id(std::string_view t) noexcept {
  return t.size() >= 16 && t.size() <= 64 &&
         std::ranges::all_of(t, [](char c) { return ascii_alnum(c) || c == '-' || c == '_'; });
}

bool is_social_cursor(std::string_view t) noexcept {
  return !t.empty() && t.size() <= 128 &&
         std::ranges::all_of(t, [](char c) { return ascii_alnum(c) || c == '-' || c == '_'; });
}

// Only UTC written with a final capital Z is accepted; an offset such as "+00:00" is refused even
// though it names the same time. The test for empty text must come first because back() needs a
// character.
bool is_social_timestamp(std::string_view t) noexcept {
  return !t.empty() && t.size() <= 40 && t.back() == 'Z' && platform::is_rfc3339_time(t);
}

// For names the user types: anything unsuitable inside the name is refused, not removed, so the
// user never sends a name other than the one seen. Only outer space is trimmed.
std::optional<std::string> normalize_display_name(std::string_view text) {
  auto normal = text::to_nfc(text::trim_unicode_space(text));
  if (!normal) return std::nullopt;
  const auto chars = text::utf8_scalars(*normal);
  // The length counts Unicode scalars after composition, not bytes: "e" followed by U+0301
  // composes to a single character and counts as one of the 32.
  if (!chars || chars->empty() || chars->size() > 32) return std::nullopt;
  for (const char32_t c : *chars) {
    // Other space separators look like a plain space, so a name with U+00A0 in the middle is
    // refused.
    if (text::is_space_separator(c) && c != U' ') return std::nullopt;
    if (text::is_line_or_paragraph(c) || text::is_control_char(c) || text::is_format_char(c) ||
        text::is_surrogate(c) || text::is_private_use(c) || text::is_unassigned(c)) {
      return std::nullopt;
    }
  }
  if (chars->front() == U' ' || chars->back() == U' ') return std::nullopt;
  return normal;
}

// For names that arrive from the service: unwanted characters are removed where
// normalize_display_name would refuse, so one stray mark does not hide a friend from a list.
std::optional<std::string> clean_display_name(const nlohmann::json& value) {
  const auto* text = json_text(value);
  if (!text) return std::nullopt;
  const auto chars = text::utf8_scalars(*text);
  // Counted before the cleaning, so 33 characters are refused even if one of them would have been
  // removed.
  if (!chars || chars->size() > 32) return std::nullopt;
  std::vector<char32_t> kept;
  for (const char32_t c : *chars)
    if (!cleaned_away(c)) kept.push_back(c);
  const std::string cleaned = text::utf8_text(kept);
  const auto trimmed = text::trim_unicode_space(cleaned);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// An empty optional means an invalid reply, which differs from a JSON null, the valid value of the
// five unread operations. The object test comes first and applies to those five as well, so an
// answer without a body should be recognised with social_reply_is_null and not passed here.
std::optional<fw::Json> parse_social_response(const SocialOperation& o, const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  switch (o.op) {
    case SocialOp::listFriends:
      return parse_friends_page(reply);
    case SocialOp::listFriendRequests: {
      auto incoming = parse_player_entries(reply, "incoming", 100);
      if (!incoming) return std::nullopt;
      auto outgoing = parse_player_entries(reply, "outgoing", 100);
      if (!outgoing) return std::nullopt;
      fw::Json out = fw::Json::object();
      out["incoming"] = std::move(*incoming);
      out["outgoing"] = std::move(*outgoing);
      return out;
    }
    case SocialOp::sendFriendRequest: {
      const auto* outcome = json_text(json_member(reply, "outcome"));
      if (!outcome) return std::nullopt;
      auto player = parse_player(json_member(reply, "player"));
      if (!player) return std::nullopt;
      const bool known = *outcome == "accepted" || *outcome == "requested" || *outcome == "alreadyFriends" ||
                         *outcome == "alreadyRequested";
      fw::Json out = fw::Json::object();
      // An outcome word not known here still belongs to a successful request, so it becomes "done"
      // instead of turning the success into an error.
      out["outcome"] = known ? *outcome : std::string("done");
      out["player"] = std::move(*player);
      return out;
    }
    case SocialOp::listBlocks: {
      auto items = parse_player_entries(reply, "items", 500);
      if (!items) return std::nullopt;
      return fw::Json{{"items", std::move(*items)}};
    }
    case SocialOp::getSocialSettings:
    case SocialOp::putSocialSettings:
      return parse_settings(reply);
    case SocialOp::listPartyInvites: {
      auto received = parse_invite_list(reply, "received");
      if (!received) return std::nullopt;
      auto sent = parse_invite_list(reply, "sent");
      if (!sent) return std::nullopt;
      fw::Json out = fw::Json::object();
      out["received"] = std::move(*received);
      out["sent"] = std::move(*sent);
      return out;
    }
    case SocialOp::sendPartyInvite:
    case SocialOp::declinePartyInvite:
    case SocialOp::cancelPartyInvite:
      return parse_invite(reply);
    case SocialOp::acceptPartyInvite: {
      auto invite = parse_invite(json_member(reply, "invite"));
      if (!invite) return std::nullopt;
      // An unknown join state does not invalidate the acceptance, which has already taken place;
      // only a bad invite does.
      std::string state = "unknown";
      if (const auto* s = json_text(json_member(json_member(reply, "join"), "state"));
          s && (*s == "waitingLeader" || *s == "waitingGame" || *s == "joined" || *s == "failed")) {
        state = *s;
      }
      fw::Json out = fw::Json::object();
      out["invite"] = std::move(*invite);
      out["join"] = fw::Json{{"state", std::move(state)}};
      return out;
    }
    default:
      return fw::Json(nullptr);  // the five whose reply is not read
  }
}

// Guards against a well-formed answer about another player or invite. It reads the rebuilt value,
// whose members parse_social_response has checked. List, settings and friend request replies are
// accepted without a comparison.
bool social_reply_matches_request(const SocialOperation& o, const fw::Json& value) {
  const std::string wanted = o.argument.value_or("");
  // Follows the keys inward and yields nothing when a step is missing or the end is not a string.
  // An empty optional never equals a string, so a missing member counts as a mismatch.
  auto text_at = [](const fw::Json& v,
                    std::initializer_list<const char*> path) -> std::optional<std::string> {
    const fw::Json* at = &v;
    for (const char* key : path) {
      if (!at->is_object() || !at->contains(key)) return std::nullopt;
      at = &(*at)[key];
    }
    if (!at->is_string()) return std::nullopt;
    return at->get<std::string>();
  };
  switch (o.op) {
    case SocialOp::sendPartyInvite:
      return text_at(value, {"to", "playerId"}) == wanted;
    case SocialOp::acceptPartyInvite:
      return text_at(value, {"invite", "inviteId"}) == wanted;
    case SocialOp::declinePartyInvite:
    case SocialOp::cancelPartyInvite:
      return text_at(value, {"inviteId"}) == wanted;
    default:
      return true;
  }
}

// The status chooses the case and the server's code only refines it: PLAYER_NOT_FOUND is passed on
// with 404 but becomes UNKNOWN with 403. For 400, 401, 429 and the 5xx range the server's code is
// ignored.
std::string social_error_code(std::uint16_t status, const std::optional<std::string>& server_code) {
  const std::string code = server_code.value_or("");
  switch (status) {
    case 400:
      return "VALIDATION_FAILED";
    case 401:
      return "UNAUTHORIZED";
    case 403:
      if (code == "ACCOUNT_INELIGIBLE" || code == "MODULE_SESSION_REQUIRED" || code == "NOT_FRIENDS")
        return code;
      return "UNKNOWN";
    case 404:
      if (code == "PLAYER_NOT_FOUND" || code == "REQUEST_NOT_FOUND" || code == "INVITE_NOT_FOUND")
        return code;
      // The general code means that the route itself is not there, unlike the three above, which
      // name a missing player, request or invite. A 404 without a code stays UNKNOWN.
      if (code == "NOT_FOUND") return "SOCIAL_NOT_SERVED";
      return "UNKNOWN";
    case 409:
      if (code == "FRIEND_LIMIT" || code == "BLOCK_LIMIT" || code == "SENT_INVITE_LIMIT" ||
          code == "RECIPIENT_INVITE_LIMIT" || code == "INVITE_CLOSED") {
        return code;
      }
      return "UNKNOWN";
    case 429:
      return "RATE_LIMITED";
    default:
      break;
  }
  if (status >= 500 && status <= 599) return "SERVER_UNAVAILABLE";
  return "UNKNOWN";
}

}  // namespace qlm::game_modules
