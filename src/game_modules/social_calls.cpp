#include "game_modules/social_calls.hpp"

#include <set>

#include "app/log_writer.hpp"
#include "game_modules/module_bearer.hpp"
#include "game_modules/module_call.hpp"
#include "game_modules/module_error_body.hpp"
#include "game_modules/module_http.hpp"
#include "game_modules/text_rules.hpp"
#include "platform/json_read.hpp"

namespace qlm::game_modules {
namespace {

constexpr std::size_t kSocialBodyLimit = 262'144;
constexpr std::size_t kFriendPages = 12;

SharedModuleClient& social_client() {
  static SharedModuleClient client({std::chrono::seconds(5), std::chrono::seconds(5), kSocialBodyLimit});
  return client;
}

std::unexpected<SocialError> fail(std::string_view code, std::uint16_t status) {
  return std::unexpected(social_error(code, status));
}

std::unexpected<SocialError> from_module(const ModuleError& error) { return fail(error.code, error.status); }

platform::HttpMethod method_of(const std::string& name) {
  if (name == "POST") return platform::HttpMethod::Post;
  if (name == "PUT") return platform::HttpMethod::Put;
  if (name == "DELETE") return platform::HttpMethod::Delete;
  return platform::HttpMethod::Get;
}

}  // namespace

std::chrono::seconds SocialWindows::of(SocialListKind kind) const noexcept {
  switch (kind) {
    case SocialListKind::friends:
      return friends;
    case SocialListKind::requests:
      return requests;
    case SocialListKind::blocks:
      return blocks;
    case SocialListKind::settings:
      return settings;
    case SocialListKind::invites:
      break;
  }
  return invites;
}

[[nodiscard]] std::expected<fw::Json, SocialError> module_http_request(std::string_view social_base,
                                                                       std::string_view access_token,
                                                                       const SocialOperation& operation) {
  const SocialRequest wire = social_request(operation);
  const auto url = module_read_url(social_base, wire.path, wire.query);
  auto client = social_client().get();
  if (!url || !client) return fail("SERVER_UNAVAILABLE", 0);
  const std::string body = wire.body ? wire.body->dump() : std::string();
  BearerRequest request;
  request.method = method_of(wire.method);
  request.url = *url;
  request.access_token = access_token;
  if (wire.body) request.json_body = body;
  auto sent = send_bearer_request(**client, request);
  if (!sent) return fail(sent.error().code, sent.error().status);
  const auto status = status_u16(sent->status);
  const auto retry_after = printable_header(*sent, "Retry-After");
  if (status >= 200 && status <= 299) {
    if (social_reply_is_null(operation.op)) return fw::Json(nullptr);
    const auto reply = platform::read_json(sent->body);
    if (!reply) return std::unexpected(invalid_social_response(status));
    auto value = parse_social_response(operation, *reply);
    if (!value || !social_reply_matches_request(operation, *value)) {
      return std::unexpected(invalid_social_response(status));
    }
    return std::move(*value);
  }
  const auto body_fields = parse_module_error_body(sent->body);
  SocialError error = social_error(social_error_code(status, body_fields.code), status);
  app::launcher_log("social " + std::string(social_operation_name(operation.op)) + ": answered " +
                    std::to_string(status) + " " + error.code);
  if (error.code == "RATE_LIMITED") error.retry_after_secs = parse_retry_after(retry_after);
  if (error.code == "INVITE_CLOSED" && body_fields.invite_status)
    error.invite_status = body_fields.invite_status;
  return std::unexpected(std::move(error));
}

[[nodiscard]] SocialResult social_call(const SocialContext& context, const SocialOperation& operation) {
  const auto* base = find_pinned_base(context.bases, kGravewind, kSocialContract);
  if (!base) return fail("MODULE_NOT_CONFIGURED", 0);
  if (!check_social_request(operation)) return fail("INVALID_ARGUMENT", 0);
  const auto binding = context.session.current_module_credential();
  if (!binding) {
    context.state.reset();
    return fail("MODULE_SESSION_UNAVAILABLE", 0);
  }
  context.state.bind(binding->account_id);
  if (context.state.hidden(operation.op)) return fail("SOCIAL_NOT_SERVED", 404);
  const auto group = social_rate_group(operation.op);
  if (const auto left = context.state.running_wait(group)) {
    SocialError waiting = social_error("RATE_LIMITED", 429);
    waiting.retry_after_secs = *left;
    return std::unexpected(std::move(waiting));
  }
  auto call = call_with_module_credential(
      context.session, base->base, kGravewind,
      [&](const ModuleCredential& credential) {
        return module_http_request(base->base, credential.access_token.reveal(), operation);
      },
      [](const SocialError& error) { return credential_ask(error.status, error.code); },
      AccountCheck::after_success);
  if (!call) return from_module(call.error().error);
  auto& answer = call->answer;
  if (!answer) {
    // Only an exchanged answer arms a wait or hides an operation; the local refusals above never do.
    const auto& error = answer.error();
    if (error.code == "RATE_LIMITED") context.state.start_wait(group, error.retry_after_secs.value_or(60));
    if (error.code == "SOCIAL_NOT_SERVED" && error.status == 404 && context.state.target_known(operation)) {
      context.state.hide(operation.op);
    }
    return std::unexpected(std::move(answer.error()));
  }
  if (call->account_changed) return fail("ACCOUNT_CHANGED", 0);
  return SocialReply{call->credential.account_id, call->credential.generation, std::move(*answer)};
}

[[nodiscard]] SocialResult fetch_all_friends(const SocialContext& context) {
  std::optional<std::string> cursor;
  std::set<std::string> seen_ids;
  std::set<std::string> seen_cursors;
  fw::Json items = fw::Json::array();
  std::size_t pages = 0;
  std::optional<std::string> account;
  while (true) {
    auto page = social_call(context, SocialOperation::of(SocialOp::listFriends, cursor));
    if (!page) return std::unexpected(std::move(page.error()));
    // One list is one account's: a page read for another account than the first ends the paging.
    if (account && *account != page->account_id) return fail("ACCOUNT_CHANGED", 0);
    account = page->account_id;
    ++pages;
    for (auto& item : page->value["items"]) {
      if (seen_ids.insert(item["playerId"].get<std::string>()).second) items.push_back(std::move(item));
    }
    const fw::Json& next = page->value["nextCursor"];
    bool complete = false;
    bool done = true;
    if (next.is_null()) {
      complete = true;
    } else if (seen_cursors.insert(next.get<std::string>()).second && pages < kFriendPages) {
      cursor = next.get<std::string>();
      done = false;
    }
    if (done) {
      fw::Json list = fw::Json::object();
      list["items"] = std::move(items);
      list["complete"] = complete;
      return SocialReply{page->account_id, page->generation, std::move(list)};
    }
  }
}

std::vector<SocialListKind> social_lists_changed_by(SocialOp op) {
  using K = SocialListKind;
  switch (op) {
    case SocialOp::removeFriend:
      return {K::friends, K::invites};
    case SocialOp::sendFriendRequest:
    case SocialOp::acceptFriendRequest:
      return {K::requests, K::friends};
    case SocialOp::deleteFriendRequest:
      return {K::requests};
    case SocialOp::blockPlayer:
      return {K::friends, K::requests, K::blocks, K::invites};
    case SocialOp::unblockPlayer:
      return {K::blocks};
    case SocialOp::putSocialSettings:
      return {K::settings};
    case SocialOp::sendPartyInvite:
    case SocialOp::acceptPartyInvite:
    case SocialOp::declinePartyInvite:
    case SocialOp::cancelPartyInvite:
      return {K::invites};
    default:
      return {};
  }
}

[[nodiscard]] std::expected<fw::Json, SocialError> social_list_body(const SocialContext& context,
                                                                    SocialListKind kind, bool forced) {
  if (!find_pinned_base(context.bases, kGravewind, kSocialContract)) return fail("MODULE_NOT_CONFIGURED", 0);
  std::lock_guard reading(context.state.list_read_lock());
  const auto binding = context.session.current_module_credential();
  if (!binding) {
    context.state.reset();
    return fail("MODULE_SESSION_UNAVAILABLE", 0);
  }
  context.state.bind(binding->account_id);
  if (context.state.hidden(social_list_operation(kind))) return fail("SOCIAL_NOT_SERVED", 404);
  const auto window = forced ? context.windows.forced : context.windows.of(kind);
  const auto now = context.state.now();
  const SocialSlot slot = context.state.slot(kind);
  if (slot.fetched_at && slot.value && now - *slot.fetched_at < window) return *slot.value;
  if (slot.attempted_at && slot.last_error && now - *slot.attempted_at < window) {
    return std::unexpected(*slot.last_error);
  }
  const auto began_at = context.state.begin_read(kind);
  auto fetched = kind == SocialListKind::friends
                     ? fetch_all_friends(context)
                     : social_call(context, SocialOperation::of(social_list_operation(kind)));
  if (!fetched) {
    // What the session says about the account (changed, none bound) is no answer of the service:
    // the next read must ask again, not replay it for the list's window.
    const auto& code = fetched.error().code;
    if (code != "ACCOUNT_CHANGED" && code != module_code::session_unavailable) {
      context.state.store_error(kind, fetched.error());
    }
    return std::unexpected(std::move(fetched.error()));
  }
  if (!context.state.store(fetched->account_id, kind, fetched->value, began_at))
    return fail("ACCOUNT_CHANGED", 0);
  return std::move(fetched->value);
}

[[nodiscard]] std::expected<fw::Json, SocialError> social_action_body(const SocialContext& context,
                                                                      const SocialOperation& operation) {
  auto done = social_call(context, operation);
  if (!done) return std::unexpected(std::move(done.error()));
  context.state.invalidate(social_lists_changed_by(operation.op));
  return std::move(done->value);
}

}  // namespace qlm::game_modules
