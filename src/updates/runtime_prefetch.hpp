#pragma once
// The start-up prefetch: the same install as Play's, run once in the background when the
// launcher starts, so that the install before a launch finds everything current. Its channel step
// has no source yet, so it ends there without a word.
#include <expected>
#include <functional>
#include <string>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "servers/server_resolution.hpp"
#include "updates/runtime_parts.hpp"
#include "updates/runtime_replies.hpp"

namespace qlm::updates {

struct PrefetchParts {
  RuntimeParts runtime;
  std::function<servers::ResolvedServer()> active_server;
  // The channel to prefetch (blocking work), or a code that ends the task.
  std::function<std::expected<std::string, app::CodedError>()> channel_step;
};

PrefetchParts default_prefetch_parts(fw::App* app);

// This release's channel step: always GRAVEWIND_LAUNCH_UNAVAILABLE.
[[nodiscard]] std::expected<std::string, app::CodedError> prefetch_channel_step();

// Waits for the runtime update lock, then runs the install's steps.
[[nodiscard]] std::expected<RuntimeUpdateStatus, app::CodedError> prefetch_runtime_update(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server);

// The task's body (blocking): ends silently for a local server, an unknown game executable or a
// failed channel step; a failed prefetch writes "[runtime prefetch] deferred until Play: CODE".
void prefetch_runtime(const PrefetchParts& parts);

// Starts the task on the task runtime; setup never waits for it.
void runtime_prefetch_task(fw::App& app);

}  // namespace qlm::updates
