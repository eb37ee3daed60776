#pragma once
// The social.v1 service as the launcher speaks it: the sixteen operations, their requests, the
// checks on their arguments and replies, the mapping of statuses and codes, and the error record.
// Pure functions: no state, no network.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/service_failure.hpp"
#include "framework/json.hpp"

namespace qlm::game_modules {

enum class SocialOp : std::uint8_t {
  listFriends = 0,
  removeFriend = 1,
  listFriendRequests = 2,
  sendFriendRequest = 3,
  acceptFriendRequest = 4,
  deleteFriendRequest = 5,
  listBlocks = 6,
  blockPlayer = 7,
  unblockPlayer = 8,
  getSocialSettings = 9,
  putSocialSettings = 10,
  listPartyInvites = 11,
  sendPartyInvite = 12,
  acceptPartyInvite = 13,
  declinePartyInvite = 14,
  cancelPartyInvite = 15,
};
inline constexpr std::size_t kSocialOpCount = 16;

enum class SocialRateGroup : std::uint8_t { reads = 0, friend_requests = 1, party_invites = 2, changes = 3 };

// One operation with its argument: the cursor (list friends, optional), the player id, the
// display name, the invite id, or the hidden flag (put settings).
struct SocialOperation {
  SocialOp op = SocialOp::listFriends;
  std::optional<std::string> argument;
  bool hidden = false;

  static SocialOperation of(SocialOp op, std::optional<std::string> argument = std::nullopt) {
    return {op, std::move(argument), false};
  }
  static SocialOperation presence(bool hidden) { return {SocialOp::putSocialSettings, std::nullopt, hidden}; }
};

std::string_view social_operation_name(SocialOp op) noexcept;
SocialRateGroup social_rate_group(SocialOp op) noexcept;
// The five operations whose 2xx reply is not read (the value is null).
bool social_reply_is_null(SocialOp op) noexcept;

struct SocialError : app::ServiceFailure {
  std::optional<std::uint64_t> retry_after_secs;  // only with RATE_LIMITED
  std::optional<std::string> invite_status;       // only with INVITE_CLOSED
  friend bool operator==(const SocialError&, const SocialError&) = default;
};

SocialError social_error(std::string_view code, std::uint16_t status);
SocialError invalid_social_response(std::uint16_t status);
// {"code", "status", then "retryAfterSecs" and "inviteStatus" only when present}.
fw::Json serialize_social_error(const SocialError& error);

struct SocialRequest {
  std::string method;  // GET, POST, PUT, DELETE
  std::string path;    // appended to the social base
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<nlohmann::json> body;
};
SocialRequest social_request(const SocialOperation& operation);
bool check_social_request(const SocialOperation& operation);

bool is_player_id(std::string_view text) noexcept;
bool is_invite_id(std::string_view text) noexcept;
bool is_social_cursor(std::string_view text) noexcept;
bool is_social_timestamp(std::string_view text) noexcept;

// Trimmed, in normalisation form C, 1 to 32 characters, spaces only as U+0020 and never first
// or last, no line or paragraph separators, controls, format, surrogate, private-use or
// unassigned characters.
std::optional<std::string> normalize_display_name(std::string_view text);
// A reply's display name: at most 32 characters as received, controls, direction controls and
// format, private-use and unassigned characters removed, trimmed, not empty.
std::optional<std::string> clean_display_name(const nlohmann::json& value);

// The reply value of a 2xx answer, rebuilt from checked members; none when the reply is invalid.
std::optional<fw::Json> parse_social_response(const SocialOperation& operation, const nlohmann::json& reply);
bool social_reply_matches_request(const SocialOperation& operation, const fw::Json& value);

// The social code of an error answer.
std::string social_error_code(std::uint16_t status, const std::optional<std::string>& server_code);

}  // namespace qlm::game_modules
