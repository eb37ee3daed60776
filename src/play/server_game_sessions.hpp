#pragma once
// The game sessions kept per server for the direct start. Nothing of this release fills them; a
// removed server or a changed official runtime forgets its own.
#include <optional>
#include <string_view>

namespace qlm::play {

// Forgets the cached game session of a server ("official" when none is given).
void note_session_server(std::optional<std::string_view> server_id);

}  // namespace qlm::play
