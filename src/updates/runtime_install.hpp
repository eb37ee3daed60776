#pragma once
// The runtime install: the selected server's runtime brought up to the channel's signed
// manifest under the runtime update lock. Each file that is not current is downloaded, proven
// by size, digest and signature, staged as NAME.new, and swapped into place with the old file
// kept as NAME.bak; content paks are proven by their signed statement before they are fetched
// and by their digest while they stream.
#include <expected>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "servers/server_resolution.hpp"
#include "updates/runtime_parts.hpp"
#include "updates/runtime_replies.hpp"

namespace qlm::updates {

// Blocking. The status, or the code of the step that failed. A server of kind local answers the
// own-files status at once, without the lock.
[[nodiscard]] std::expected<RuntimeUpdateStatus, app::CodedError> run_runtime_update(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server);

// The same steps once the lock is held (the prefetch holds it itself).
[[nodiscard]] std::expected<RuntimeUpdateStatus, app::CodedError> run_runtime_update_locked(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server);

}  // namespace qlm::updates
