/*
 * Turns a policy reply into a record only if it passes, in order, the body size cap, the JSON
 * parse, the record decode and the per-member caps; a miss at any stage yields none.
 */
#include "servers/native_policy.hpp"

#include <algorithm>

namespace qlm::servers {
namespace {

bool within_caps(const NativePolicy& p) {
  for (const auto* text : {&p.policy_version, &p.channel, &p.guard_enforcement, &p.diagnostics_profile})
    if (text->size() > kPolicyMaxText) return false;
  if (p.roles.size() > kPolicyMaxRoles || p.managed_feature_ids.size() > kPolicyMaxFeatureIds) return false;
  for (const auto& role : p.roles)
    if (role.size() > kPolicyMaxRoleBytes) return false;
  return std::all_of(p.managed_feature_ids.begin(), p.managed_feature_ids.end(),
                     [](const std::string& id) { return is_managed_feature_id(id); });
}

}  // namespace

bool is_managed_feature_id(std::string_view id) noexcept {
  // The empty test is needed because `all_of` over an empty range is true.
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

std::optional<NativePolicy> read_native_policy(std::string_view body) {
  // Checked first so that an oversized body is never parsed: 65,536 bytes go on, 65,537 are
  // refused.
  if (body.size() > kPolicyMaxBytes) return std::nullopt;
  auto tree =
      app::parse_json_tree(body, app::JsonTreeLimits{.max_depth = platform::kMaxJsonDepth, .kept_depth = 8});
  if (!tree) return std::nullopt;
  auto policy = app::decode_json_tree<NativePolicy>(*tree);
  if (!policy || !within_caps(*policy)) return std::nullopt;
  return std::move(*policy);
}

std::optional<bool> read_native_log_upload(std::string_view json) {
  auto upload = app::decode_json<NativeLogUpload>(json);
  if (!upload) return std::nullopt;
  // The optional is engaged even when the value is false, so callers must test presence and value
  // separately.
  return upload->automatic;
}

}  // namespace qlm::servers
