#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "qlmid/account_error.hpp"

namespace qlm::qlmid {

// The service's id of a launcher game ("gravewind" for Gravewind); an unknown id is
// "CLIENT_INVALID_INPUT".
AccountResult<std::string> resolve_game_adapter_id(std::string_view game_id);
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

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::LibraryWireEntry> {
  using W = qlm::qlmid::LibraryWireEntry;
  static constexpr std::string_view name = "WireEntry";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("game_id", &W::game_id), field("added_at", &W::added_at),
                                            field("game_account", &W::game_account), field("link", &W::link)};
};

// {"gameId", "addedAt", "choice" when present, "status"}.
template <>
struct qlm::app::RecordForm<qlm::qlmid::LibraryEntry> {
  using E = qlm::qlmid::LibraryEntry;
  static constexpr std::string_view name = "LibraryEntry";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("gameId", &E::game_id), field("addedAt", &E::added_at),
                                            omitted("choice", &E::choice), field("status", &E::status)};
};
