#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::qlmid {

// The identifiers of the game's voice service.
struct EosVoiceIds {
  std::string product_id;
  std::string sandbox_id;
  std::string deployment_id;
  std::string client_id;
  platform::SecretText client_secret;
};

// The game backend's reply to a game-session request of the direct start.
struct GameSessionResponse {
  platform::SecretText exchange_code;
  std::optional<EosVoiceIds> eos_voice;  // missing and null both mean none
};

// The reply body as a GameSessionResponse (unknown keys ignored, repeated keys refused); an
// "eosVoice" that is neither null nor a voice-id object fails the whole reply.
std::optional<GameSessionResponse> decode_game_session_response(std::string_view body);

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::EosVoiceIds> {
  using E = qlm::qlmid::EosVoiceIds;
  static constexpr std::string_view name = "EosVoiceIds";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("productId", &E::product_id), field("sandboxId", &E::sandbox_id),
                 field("deploymentId", &E::deployment_id), field("clientId", &E::client_id),
                 field("clientSecret", &E::client_secret)};
};

template <>
struct qlm::app::RecordForm<qlm::qlmid::GameSessionResponse> {
  using G = qlm::qlmid::GameSessionResponse;
  static constexpr std::string_view name = "GameSessionResponse";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("exchangeCode", &G::exchange_code), field("eosVoice", &G::eos_voice)};
};
