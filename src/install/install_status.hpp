#pragma once
// The install status of one server (or the selected one): whether its game is located, where,
// whether the runtime files need a repair, what is wrong, and whether the local-server warning
// still blocks play. Reads files and never writes any.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_model.hpp"

namespace qlm::install {

inline constexpr std::uint32_t kTargetChangelist = 647472;

struct InstallStatus {
  bool located = false;
  std::optional<std::string> exe_path;
  std::optional<std::string> exe_sha256;
  bool runtime_repair_required = false;
  std::optional<std::string> error;
  std::uint32_t target_changelist = kTargetChangelist;
  std::string server_id;
  servers::ServerKind server_kind = servers::ServerKind::official;
  std::string server_name;
  std::optional<std::string> play_blocked_reason;
  bool runtime_managed = true;
};

// The server list's failure (CORE_SERVERS_NOT_IN_LIST, ...) is the only failure.
std::expected<InstallStatus, app::CodedError> server_install_status(const std::filesystem::path& data_dir,
                                                                    std::optional<std::string_view> server_id,
                                                                    const servers::LocalServerConsent& consent);

}  // namespace qlm::install

template <>
struct qlm::app::RecordForm<qlm::install::InstallStatus> {
  using S = qlm::install::InstallStatus;
  static constexpr std::string_view name = "InstallStatus";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("located", &S::located),
      field("exePath", &S::exe_path),
      field("exeSha256", &S::exe_sha256),
      field("runtimeRepairRequired", &S::runtime_repair_required),
      field("error", &S::error),
      field("targetChangelist", &S::target_changelist),
      field("serverId", &S::server_id),
      field("serverKind", &S::server_kind),
      field("serverName", &S::server_name),
      field("playBlockedReason", &S::play_blocked_reason),
      field("runtimeManaged", &S::runtime_managed),
  };
};
