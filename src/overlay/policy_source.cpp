/*
 * Asks the backend's policy document which release channel the account is on. policy_source checks
 * and trims the base URL, fetch_policy_channel sends the request with the bearer and reads a
 * bounded body, and read_policy turns that body into a channel code. When a 200 answer yields no
 * channel, log_policy_reply parses the body again to log its size and shape, without its text. The
 * caller can tell a 401 from the other failures, which share one value.
 */
#include "overlay/policy_source.hpp"

#include "app/json_tree.hpp"
#include "app/log_writer.hpp"
#include "game_modules/module_requests.hpp"
#include "overlay/feed_source.hpp"
#include "platform/credentials/secret_text.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

// How far the body matched, step by step, so the log can tell broken JSON from a missing or
// non-text channel. The channel is set when all steps pass.
struct PolicyShape {
  bool json = false;
  bool has_channel = false;
  bool channel_is_text = false;
  std::optional<feed::ChannelCode> channel;
};

PolicyShape read_policy(std::string_view body) {
  PolicyShape shape;
  auto tree = app::parse_json_tree(body);
  if (!tree) return shape;
  shape.json = true;
  if (tree->kind != app::JsonNode::Kind::object) return shape;
  const app::JsonNode* channel = nullptr;
  // The first "channel" value decides the logged flags, but a second one leaves the code empty,
  // even if both name the same channel.
  int seen = 0;
  for (const auto& [key, value] : tree->members) {
    if (key != "channel") continue;
    if (seen++ == 0) channel = &value;
  }
  if (!channel) return shape;
  shape.has_channel = true;
  shape.channel_is_text = channel->kind == app::JsonNode::Kind::string;
  // A member given twice names no one channel.
  if (!shape.channel_is_text || seen > 1) return shape;
  const feed::ChannelCode code = feed::channel_code(channel->text);
  // channel_code also answers for text that names no channel; a code above kChannelDev is
  // therefore dropped here.
  if (code <= feed::kChannelDev) shape.channel = code;
  return shape;
}

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::optional<PolicySource> policy_source(std::string_view base_url) {
  if (!game_modules::module_base_acceptable(base_url)) return std::nullopt;
  return PolicySource{trim_trailing_slashes(base_url)};
}

void log_policy_reply(std::string_view body) {
  if (body.size() > kPolicyBodyCap) {
    app::launcher_log("policy: 200 but the body is over the " + std::to_string(kPolicyBodyCap) + " byte cap");
    return;
  }
  const PolicyShape shape = read_policy(body);
  app::launcher_log("policy: 200 but not a policy (body " + std::to_string(body.size()) +
                    " bytes, json=" + flag(shape.json) + ", channel key=" + flag(shape.has_channel) +
                    ", channel is text=" + flag(shape.channel_is_text) +
                    "; the value is not one of stable, beta, dev when it is text)");
}

[[nodiscard]] std::expected<feed::ChannelCode, PolicyFailure> fetch_policy_channel(
    const PolicySource& source, const game_modules::ModuleCredential& credential) {
  const std::string url = source.base_url + "/policy";
  // Checked before the bearer is put into a request, so the credential is not sent to another
  // origin.
  if (!game_modules::same_module_origin(url, source.base_url)) return std::unexpected(PolicyFailure::other);
  auto client = game_modules::build_blocking_client();
  if (!client) return std::unexpected(PolicyFailure::other);
  platform::HttpRequest request;
  request.url = url;
  request.total_timeout = kFeedDocumentTimeLimit;
  request.headers = {{"Cache-Control", "no-cache", false},
                     {"Accept", "application/json", false},
                     game_modules::bearer_header(credential)};
  auto stream = (*client)->open(request);
  // Wiped before the result is looked at, so the bearer's text is also cleared from this request
  // when open failed.
  for (auto& header : request.headers)
    if (header.sensitive) platform::wipe_string(header.value);
  if (!stream) {
    app::launcher_log("policy: request not sent or no answer (network, timeout or TLS)");
    return std::unexpected(PolicyFailure::other);
  }
  const long status = (*stream)->head().status;
  if (status == 401) {
    app::launcher_log("policy: status 401");
    return std::unexpected(PolicyFailure::unauthorized);
  }
  if (status != 200) {
    app::launcher_log("policy: status " + std::to_string(status));
    return std::unexpected(PolicyFailure::other);
  }
  std::string body;
  std::vector<std::uint8_t> buffer(4096);
  // Reads at most one byte past the cap: at 16,384 bytes the next read asks for a single byte. If
  // it comes, the size is 16,385, which ends the loop and marks the body as too long without
  // reading the rest; if the stream has ended, the body is accepted.
  while (body.size() <= kPolicyBodyCap) {
    auto n =
        (*stream)->read(std::span(buffer.data(), std::min(buffer.size(), kPolicyBodyCap + 1 - body.size())));
    if (!n) {
      app::launcher_log("policy: 200 but the body could not be read");
      return std::unexpected(PolicyFailure::other);
    }
    if (*n == 0) break;
    body.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  if (body.size() <= kPolicyBodyCap) {
    if (const auto shape = read_policy(body); shape.channel) return *shape.channel;
  }
  log_policy_reply(body);
  return std::unexpected(PolicyFailure::other);
}

}  // namespace qlm::overlay
