#include "updates/runtime_prefetch.hpp"

#include "updates/launcher_update_hold.hpp"
#include "updates/runtime_install.hpp"
#include "updates/runtime_lock.hpp"

namespace qlm::updates {

[[nodiscard]] std::expected<std::string, app::CodedError> prefetch_channel_step() {
  // Nothing tells the launcher at start-up which channel the account plays.
  return std::unexpected(app::CodedError("GRAVEWIND_LAUNCH_UNAVAILABLE"));
}

PrefetchParts default_prefetch_parts(fw::App* app) {
  PrefetchParts parts;
  parts.runtime = default_runtime_parts(app);
  parts.active_server = [] { return servers::active_server(); };
  parts.channel_step = prefetch_channel_step;
  return parts;
}

[[nodiscard]] std::expected<RuntimeUpdateStatus, app::CodedError> prefetch_runtime_update(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server) {
  if (server.entry.kind == servers::ServerKind::local) return own_files_status();
  const auto held = runtime_update_lock().wait(parts.lock_wait);
  if (!held) return std::unexpected(app::CodedError(kHoldBusy));
  return run_runtime_update_locked(parts, channel, server);
}

void prefetch_runtime(const PrefetchParts& parts) {
  auto server = parts.active_server();
  if (server.entry.kind == servers::ServerKind::local || !server.game_exe) return;
  std::expected<std::string, app::CodedError> channel =
      std::unexpected(app::CodedError("CORE_AUTH_SESSION_TASK"));
  try {
    channel = parts.channel_step ? parts.channel_step() : prefetch_channel_step();
  } catch (...) {
    return;
  }
  if (!channel) return;
  server = parts.active_server();
  if (server.entry.kind == servers::ServerKind::local) return;
  auto outcome = prefetch_runtime_update(parts.runtime, *channel, server);
  if (!outcome && parts.runtime.log_line)
    parts.runtime.log_line("[runtime prefetch] deferred until Play: " + outcome.error().text());
}

void runtime_prefetch_task(fw::App& app) {
  auto parts = std::make_shared<PrefetchParts>(default_prefetch_parts(&app));
  app.runtime().spawn([&app, parts] {
    (void)app.runtime().run_blocking([parts] {
      prefetch_runtime(*parts);
      return 0;
    });
  });
}

}  // namespace qlm::updates
