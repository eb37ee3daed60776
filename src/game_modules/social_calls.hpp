#pragma once
// One social operation from a command to the service and back, with the module session: the
// local refusals (not configured, bad arguments, no account, not served, a running wait), the
// exchange with one renewal or reissue of the credential, and the check that the account did not
// change meanwhile; and the friend list built from its pages.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "framework/json.hpp"
#include "game_modules/pinned_bases.hpp"
#include "game_modules/social_protocol.hpp"
#include "game_modules/social_state.hpp"

namespace qlm::game_modules {

struct SocialWindows {
  std::chrono::seconds friends{55};
  std::chrono::seconds requests{55};
  std::chrono::seconds blocks{20};
  std::chrono::seconds settings{20};
  std::chrono::seconds invites{14};
  std::chrono::seconds forced{10};
  [[nodiscard]] std::chrono::seconds of(SocialListKind kind) const noexcept;
};

struct SocialContext {
  std::span<const PinnedBase> bases;
  ModuleCredentialSource& session;
  SocialState& state;
  SocialWindows windows{};
};

// The success of a call: the account and binding generation of the credential that carried it.
struct SocialReply {
  std::string account_id;
  std::uint64_t generation = 0;
  fw::Json value;
};

using SocialResult = std::expected<SocialReply, SocialError>;

[[nodiscard]] SocialResult social_call(const SocialContext& context, const SocialOperation& operation);
// One exchange: the operation's value (null for the five whose reply is not read) or its error.
[[nodiscard]] std::expected<fw::Json, SocialError> module_http_request(std::string_view social_base,
                                                                       std::string_view access_token,
                                                                       const SocialOperation& operation);
// Every page of listFriends, at most 12: {"items", "complete"}.
[[nodiscard]] SocialResult fetch_all_friends(const SocialContext& context);

// One list read of the cache, the body of the list commands: served from memory within its window,
// a remembered failure replayed within it, else fetched and stored for the account it ran for.
[[nodiscard]] std::expected<fw::Json, SocialError> social_list_body(const SocialContext& context,
                                                                    SocialListKind kind, bool forced);
// One action: the call, then on success the invalidation of the lists it changes.
[[nodiscard]] std::expected<fw::Json, SocialError> social_action_body(const SocialContext& context,
                                                                      const SocialOperation& operation);
// The lists an operation's success makes stale.
std::vector<SocialListKind> social_lists_changed_by(SocialOp op);

}  // namespace qlm::game_modules
