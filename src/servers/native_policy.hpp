#pragma once
// The policy a game backend gives the player (GET /launcher/v1/policy): read strictly, with its
// sizes and counts capped and its managed feature ids kept to a plain id alphabet, since the
// secure launch hands those ids to its managed-file step.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::servers {

inline constexpr std::size_t kPolicyMaxBytes = 65'536;
inline constexpr std::size_t kPolicyMaxText = 256;  // each text member, in bytes
inline constexpr std::size_t kPolicyMaxRoles = 64;
inline constexpr std::size_t kPolicyMaxRoleBytes = 64;
inline constexpr std::size_t kPolicyMaxFeatureIds = 256;  // each [a-z0-9._-]{1,64}

struct NativeLogUpload {
  bool automatic = false;  // "auto"
  friend bool operator==(const NativeLogUpload&, const NativeLogUpload&) = default;
};

struct NativePolicy {
  std::string policy_version;
  std::vector<std::string> roles;
  std::string channel;
  std::vector<std::string> managed_feature_ids;
  NativeLogUpload log_upload;
  std::string guard_enforcement;
  std::string diagnostics_profile;
  bool coop_hunts = false;
  friend bool operator==(const NativePolicy&, const NativePolicy&) = default;
};

// The record, or none when any rule refuses the reply (nothing is taken from a refused one).
std::optional<NativePolicy> read_native_policy(std::string_view body);

// A policy's `logUpload` value: an object whose "auto" is a boolean given once (other members
// skipped), or an array holding that one boolean.
std::optional<bool> read_native_log_upload(std::string_view json);

// [a-z0-9._-]{1,64}
bool is_managed_feature_id(std::string_view id) noexcept;

}  // namespace qlm::servers

template <>
struct qlm::app::RecordForm<qlm::servers::NativeLogUpload> {
  using R = qlm::servers::NativeLogUpload;
  static constexpr std::string_view name = "NativeLogUpload";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("auto", &R::automatic)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::NativePolicy> {
  using R = qlm::servers::NativePolicy;
  static constexpr std::string_view name = "NativePolicy";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("policyVersion", &R::policy_version),
      field("roles", &R::roles),
      field("channel", &R::channel),
      field("managedFeatureIds", &R::managed_feature_ids),
      field("logUpload", &R::log_upload),
      field("guardEnforcement", &R::guard_enforcement),
      field("diagnosticsProfile", &R::diagnostics_profile),
      defaulted("coopHunts", &R::coop_hunts),
  };
};
