/*
 * Sends the list, add and remove requests through the caller's AccountClient and reshapes replies
 * into launcher entries. Game ids are translated outward by resolve_game_adapter_id and back by
 * game_id_alias, and to_game_link_view is the filter that wire entries pass on the way in. The
 * list skips an entry the filter refuses, whereas an add fails on it. Nothing is kept between
 * calls.
 */
#include "game_modules/library_client.hpp"

#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/error_mapping.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::game_modules {

namespace {

struct LibraryWireList {
  std::vector<LibraryWireEntry> items;
};

}  // namespace
}  // namespace qlm::game_modules

template <>
struct qlm::app::RecordForm<qlm::game_modules::LibraryWireList> {
  static constexpr std::string_view name = "WireList";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("items", &qlm::game_modules::LibraryWireList::items)};
};

namespace qlm::game_modules {

namespace {

bool is_added_at(std::string_view text) {
  // Looks at length and characters only, not at the calendar: "2024-01-01" passes with exactly 10
  // characters, while a space or a lower-case "t" fails.
  return text.size() >= 10 && text.size() <= 40 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':' || c == 'T' ||
                  c == 'Z';
         });
}

AccountError invalid_input() { return qlmid::account_error_from_message(qlmid::client_code::invalid_input); }

}  // namespace

// Its table and that of game_id_alias must stay inverse to each other, because add_library_game
// translates out with one, back with the other, and compares the result with the id it was given.
[[nodiscard]] AccountResult<std::string> resolve_game_adapter_id(std::string_view game_id) {
  if (game_id == "gravewind") return std::string("gravewind");
  return std::unexpected(invalid_input());
}

std::optional<std::string> game_id_alias(std::string_view service_game_id) {
  if (service_game_id == "gravewind") return std::string("gravewind");
  return std::nullopt;
}

// Takes the wire entry by value so that its texts can be moved out.
std::optional<LibraryEntry> to_game_link_view(LibraryWireEntry entry) {
  auto game = game_id_alias(entry.game_id);
  if (!game || !is_added_at(entry.added_at)) return std::nullopt;
  LibraryEntry out;
  out.game_id = std::move(*game);
  out.added_at = std::move(entry.added_at);
  // An unfamiliar choice is dropped and the entry kept, so a new word from the service does not
  // hide the game.
  if (entry.game_account && (*entry.game_account == "new" || *entry.game_account == "existing")) {
    out.choice = std::move(entry.game_account);
  }
  // A missing link, a null or any other non-object value counts as "unlinked".
  out.status = entry.link && entry.link->is_object() ? "linked" : "unlinked";
  return out;
}

[[nodiscard]] AccountResult<std::vector<LibraryEntry>> list_library_games(qlmid::AccountClient& account) {
  auto sent = account.send_authorized(qlmid::new_account_request(qlmid::AccountMethod::Get, "/v1/library"));
  if (!sent) return std::unexpected(sent.error());
  auto list = qlmid::decode_reply<LibraryWireList>(*sent);
  if (!list) return std::unexpected(list.error());
  std::vector<LibraryEntry> entries;
  for (auto& item : list->items) {
    // One refused entry is left out without failing the whole list.
    if (auto entry = to_game_link_view(std::move(item))) entries.push_back(std::move(*entry));
  }
  return entries;
}

[[nodiscard]] AccountResult<LibraryEntry> add_library_game(qlmid::AccountClient& account,
                                                           std::string_view game_id,
                                                           const std::optional<std::string>& choice) {
  auto service_id = resolve_game_adapter_id(game_id);
  if (!service_id) return std::unexpected(service_id.error());
  // Checked before sending, so a bad choice costs no request.
  if (choice && *choice != "new" && *choice != "existing") return std::unexpected(invalid_input());
  // Starts as an explicit object because a default json value is null, and without a choice the
  // body has to be {}.
  nlohmann::json body = nlohmann::json::object();
  if (choice) body["game_account"] = *choice;
  auto sent = account.send_authorized(qlmid::with_body(
      qlmid::new_account_request(qlmid::AccountMethod::Put, "/v1/library/" + *service_id), body));
  if (!sent) return std::unexpected(sent.error());
  auto wire = qlmid::decode_reply<LibraryWireEntry>(*sent);
  if (!wire) return std::unexpected(wire.error());
  auto entry = to_game_link_view(std::move(*wire));
  // The comparison uses launcher ids on both sides, since the view has already translated the
  // service's id.
  if (!entry || entry->game_id != game_id) return std::unexpected(qlmid::bad_response_error());
  return std::move(*entry);
}

[[nodiscard]] AccountResult<void> remove_library_game(qlmid::AccountClient& account,
                                                      std::string_view game_id) {
  auto service_id = resolve_game_adapter_id(game_id);
  if (!service_id) return std::unexpected(service_id.error());
  auto sent = account.send_authorized(
      qlmid::new_account_request(qlmid::AccountMethod::Delete, "/v1/library/" + *service_id));
  if (!sent) return std::unexpected(sent.error());
  // No record is decoded from this reply, so the status range is tested by hand; 204 passes, 304
  // becomes a mapped error.
  if (sent->status < 200 || sent->status > 299)
    return std::unexpected(qlmid::map_account_error_response(*sent));
  return {};
}

}  // namespace qlm::game_modules
