#pragma once
// The capability names of the runtime library installed for the selected server, as the signed
// list of the channel's runtime manifest gives them (verified with the runtime update key, and
// kept only when the installed library is the one the manifest describes).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servers/server_resolution.hpp"
#include "updates/runtime_parts.hpp"

namespace qlm::updates {

// None when there is no manifest to go by (a local server, which keeps its own runtime; nothing
// published or reachable for the channel): the caller then has no signed word on the runtime. A
// list otherwise, empty when any check fails (no list, a bad signature, another library, none
// installed). Blocking: it asks the game backend for the manifest.
std::optional<std::vector<std::string>> signed_runtime_capability_names(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server);

}  // namespace qlm::updates
