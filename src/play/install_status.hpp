#pragma once
// Whether a server's game install is located, its executable and digest, whether its runtime
// files need a repair, what is wrong with it and whether the local-server warning still blocks
// play. Reads files, never writes any; blocking.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"
#include "servers/server_model.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::play {

inline constexpr std::uint32_t kTargetChangelist = 647472;
inline constexpr std::string_view kWarningBeforePlay = "CORE_SERVERS_WARNING_BEFORE_PLAY";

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

InstallStatus build_install_status(const servers::ResolvedServer& server, bool warning_accepted, bool located,
                                   std::optional<std::string> exe_path, std::optional<std::string> exe_sha256,
                                   bool repair_required, std::optional<std::string> error);

// The status of the server with `id`, or of the selected one; fails only when the server cannot
// be resolved.
[[nodiscard]] std::expected<InstallStatus, app::CodedError> server_install_status(
    std::optional<std::string_view> id);

// A local server plays from its own copy of the game, never from the official install: with one
// selected, the coded error that keeps it from playing (its saved folder's problem, or no copy
// located), or none. None for every other kind. Blocking.
std::optional<app::CodedError> selected_local_copy_problem();

}  // namespace qlm::play

template <>
struct qlm::app::RecordForm<qlm::play::InstallStatus> {
  using S = qlm::play::InstallStatus;
  static constexpr std::string_view name = "InstallStatus";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("located", &S::located),
                                            field("exePath", &S::exe_path),
                                            field("exeSha256", &S::exe_sha256),
                                            field("runtimeRepairRequired", &S::runtime_repair_required),
                                            field("error", &S::error),
                                            field("targetChangelist", &S::target_changelist),
                                            field("serverId", &S::server_id),
                                            field("serverKind", &S::server_kind),
                                            field("serverName", &S::server_name),
                                            field("playBlockedReason", &S::play_blocked_reason),
                                            field("runtimeManaged", &S::runtime_managed)};
};
