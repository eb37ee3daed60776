#include "qlmid/game_session_response.hpp"

#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

std::optional<GameSessionResponse> decode_game_session_response(std::string_view body) {
  return decode_reply_body<GameSessionResponse>(body);
}

}  // namespace qlm::qlmid
