#pragma once
// The two replies of the runtime commands, in the interface's key order: the update status of
// check_runtime_update and install_runtime_update, and the verdict of verify_installed_runtime.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"
#include "framework/json.hpp"
#include "files/runtime_target.hpp"

namespace qlm::updates {

struct RuntimeUpdateStatus {
  bool available = false;
  std::optional<std::string> version;
  std::optional<std::string> current_sha256;
  std::optional<std::string> latest_sha256;
  std::optional<std::uint64_t> size;
  bool feed_managed = false;
  // The manifest's runtime files (not part of the reply): what the play flow keeps for a launch.
  std::vector<files::RuntimeTarget> files;
};

struct RuntimeVerifyResult {
  bool verified = false;
  std::optional<std::string> reason;
  std::optional<std::string> version;
};

// The status of a server that brings its own runtime files: nothing managed, nothing consulted.
RuntimeUpdateStatus own_files_status();
RuntimeVerifyResult runtime_not_verified(std::string reason, std::optional<std::string> version);

fw::Json runtime_update_status_json(const RuntimeUpdateStatus& status);
fw::Json runtime_verify_json(const RuntimeVerifyResult& result);

}  // namespace qlm::updates

template <>
struct qlm::app::RecordForm<qlm::updates::RuntimeUpdateStatus> {
  using R = qlm::updates::RuntimeUpdateStatus;
  static constexpr std::string_view name = "RuntimeUpdateStatus";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("available", &R::available),
                                            field("version", &R::version),
                                            field("currentSha256", &R::current_sha256),
                                            field("latestSha256", &R::latest_sha256),
                                            field("size", &R::size),
                                            field("feedManaged", &R::feed_managed)};
};

template <>
struct qlm::app::RecordForm<qlm::updates::RuntimeVerifyResult> {
  using R = qlm::updates::RuntimeVerifyResult;
  static constexpr std::string_view name = "RuntimeVerifyResult";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("verified", &R::verified), field("reason", &R::reason), field("version", &R::version)};
};
