#pragma once
// The account's release channel as the game backend's policy document gives it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "game_modules/module_credentials.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

inline constexpr std::size_t kPolicyBodyCap = 16'384;

struct PolicySource {
  std::string base_url;  // without trailing "/"
};

// None when the base is not an https URL with a host.
std::optional<PolicySource> policy_source(std::string_view base_url);

enum class PolicyFailure { unauthorized, other };

// GET base + "/policy" with the bearer: the channel code of its "channel" member. Logs one line
// for each failure but a foreign origin or a client that cannot be built.
[[nodiscard]] std::expected<feed::ChannelCode, PolicyFailure> fetch_policy_channel(
    const PolicySource& source, const game_modules::ModuleCredential& credential);

// Logs why a 200 answer is not a policy.
void log_policy_reply(std::string_view body);

}  // namespace qlm::overlay
