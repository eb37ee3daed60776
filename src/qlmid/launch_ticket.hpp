#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/credentials/secret_text.hpp"

namespace qlm::qlmid {

// A proof from the account service that a game may start ("play") or a module session may open
// ("module"), bound to this launcher's device.
struct LaunchTicket {
  platform::SecretText ticket;
  std::string device_id;
};

// 2 to 32 bytes of a-z, 0-9 and "-", starting with a letter.
bool is_ticket_game_id(std::string_view game_id) noexcept;

// Whether the player already chose a new game account for the game: "account|game" in the set.
// The caller holds the library state's lock.
bool lookup_account_game_key(const std::set<std::string>& choices, std::string_view account_id,
                             std::string_view game_id);

}  // namespace qlm::qlmid
