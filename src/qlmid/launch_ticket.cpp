#include "qlmid/launch_ticket.hpp"

#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {

namespace {

struct LaunchTicketWire {
  platform::SecretText ticket;
  std::string device_id;
  std::optional<std::string> purpose;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::LaunchTicketWire> {
  using W = qlm::qlmid::LaunchTicketWire;
  static constexpr std::string_view name = "LaunchTicketResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("ticket", &W::ticket), field("device_id", &W::device_id),
                                            field("purpose", &W::purpose)};
};

namespace qlm::qlmid {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

bool is_ticket_game_id(std::string_view game_id) noexcept {
  if (game_id.size() < 2 || game_id.size() > 32 || game_id[0] < 'a' || game_id[0] > 'z') return false;
  return std::ranges::all_of(
      game_id, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool lookup_account_game_key(const std::set<std::string>& choices, std::string_view account_id,
                             std::string_view game_id) {
  std::string key;
  key.reserve(account_id.size() + 1 + game_id.size());
  key.append(account_id).append("|").append(game_id);
  return choices.contains(key);
}

AccountResult<LaunchTicket> AccountClient::create_launch_ticket(std::string_view game_id,
                                                                std::string_view platform,
                                                                bool create_game_account,
                                                                std::string_view purpose) {
  const auto invalid = [] { return std::unexpected(account_error_from_message(client_code::invalid_input)); };
  if (!is_ticket_game_id(game_id)) return invalid();
  if (platform != "windows" && platform != "macos" && platform != "linux") return invalid();
  if (purpose != "play" && purpose != "module") return invalid();

  nlohmann::json body = {{"game_id", game_id}, {"platform", platform}, {"purpose", purpose}};
  if (create_game_account) body["create_game_account"] = true;
  auto sent =
      send_authorized(with_body(new_account_request(AccountMethod::Post, "/v1/launch-tickets"), body));
  if (!sent) return std::unexpected(sent.error());
  auto decoded = decode_reply<LaunchTicketWire>(*sent);
  wipe_text(sent->body);
  if (!decoded) return std::unexpected(decoded.error());

  const CachedDeviceId device = device_id();
  const bool matches = is_prefixed_token(decoded->ticket.reveal(), token_prefix::launch_ticket) &&
                       is_device_id_form(decoded->device_id) &&
                       equal_ignoring_ascii_case(decoded->device_id, device.device_id) && decoded->purpose &&
                       *decoded->purpose == purpose;
  if (!matches) return std::unexpected(bad_response_error());  // the wire ticket wipes itself
  return LaunchTicket{std::move(decoded->ticket), std::move(decoded->device_id)};
}

AccountResult<ServiceAccessToken> AccountClient::request_service_access_token(std::string_view service) {
  auto sent = send_authorized(with_body(new_account_request(AccountMethod::Post, "/v1/service-access-tokens"),
                                        nlohmann::json{{"service", service}}));
  if (!sent) return std::unexpected(sent.error());
  auto token = decode_service_access_token(*sent, service);
  wipe_text(sent->body);
  return token;
}

}  // namespace qlm::qlmid
