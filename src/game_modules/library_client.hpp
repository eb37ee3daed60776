#pragma once
// The player's game library on the account service: the three authorised calls and the records
// through which the interface sees one library game.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/account_error.hpp"
#include <vector>

namespace qlm::game_modules {

using qlmid::AccountError;
template <class T>
using AccountResult = qlmid::AccountResult<T>;

// The service's id of a launcher game ("gravewind" for Gravewind); an unknown id is
// "CLIENT_INVALID_INPUT".
[[nodiscard]] AccountResult<std::string> resolve_game_adapter_id(std::string_view game_id);
// The launcher's id of a service game, or none for a game the launcher does not know.
std::optional<std::string> game_id_alias(std::string_view service_game_id);

// One library game on the wire.
struct LibraryWireEntry {
  std::string game_id;
  std::string added_at;
  std::optional<std::string> game_account;
  std::optional<nlohmann::ordered_json> link;  // only whether it is an object matters
};

// One library game as the launcher shows it.
struct LibraryEntry {
  std::string game_id;  // the launcher's id
  std::string added_at;
  std::optional<std::string> choice;  // "new" or "existing"
  std::string status;                 // "linked" or "unlinked"
};

// The entry of a known game with an RFC 3339-like "added_at" (10 to 40 of 0-9 + - . : T Z).
std::optional<LibraryEntry> to_game_link_view(LibraryWireEntry entry);

// GET "/v1/library": the known games of "items", in the service's order.
[[nodiscard]] AccountResult<std::vector<LibraryEntry>> list_library_games(qlmid::AccountClient& account);
// PUT "/v1/library/ID" with {"game_account": choice} (or {}): the added game as the service
// reports it; a reply for another game is "CLIENT_BAD_RESPONSE".
[[nodiscard]] AccountResult<LibraryEntry> add_library_game(qlmid::AccountClient& account,
                                                           std::string_view game_id,
                                                           const std::optional<std::string>& choice);
// DELETE "/v1/library/ID": any 2xx is success.
[[nodiscard]] AccountResult<void> remove_library_game(qlmid::AccountClient& account,
                                                      std::string_view game_id);

}  // namespace qlm::game_modules

template <>
struct qlm::app::RecordForm<qlm::game_modules::LibraryWireEntry> {
  using W = qlm::game_modules::LibraryWireEntry;
  static constexpr std::string_view name = "WireEntry";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("game_id", &W::game_id), field("added_at", &W::added_at),
                                            field("game_account", &W::game_account), field("link", &W::link)};
};

// {"gameId", "addedAt", "choice" when present, "status"}.
template <>
struct qlm::app::RecordForm<qlm::game_modules::LibraryEntry> {
  using E = qlm::game_modules::LibraryEntry;
  static constexpr std::string_view name = "LibraryEntry";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("gameId", &E::game_id), field("addedAt", &E::added_at),
                                            omitted("choice", &E::choice), field("status", &E::status)};
};
