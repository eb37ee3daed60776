#pragma once
// The in-game name service (gamename.v1) as the launcher speaks it: the three operations, the one
// exchange, the checks on every reply, the error record and the core's own name rule.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/service_failure.hpp"
#include "framework/json.hpp"

namespace qlm::game_modules {

struct GameNameOperation {
  enum class Kind { state, availability, claim };
  Kind kind = Kind::state;
  std::string name;  // availability and claim: the normalised name
};

std::string_view gamename_log_name(GameNameOperation::Kind kind) noexcept;

struct GameNameError : app::ServiceFailure {
  std::optional<std::uint64_t> retry_after_secs;  // with RATE_LIMITED
  std::optional<std::string> rule;                // with a NAME_INVALID of the service
  friend bool operator==(const GameNameError&, const GameNameError&) = default;
};

GameNameError game_name_error(std::string_view code, std::uint16_t status);
// {"code", "status", then "retryAfterSecs" and "rule" only when present}.
fw::Json serialize_game_name_error(const GameNameError& error);

struct GameNameRequest {
  std::string method;
  std::string path;
  std::optional<nlohmann::json> body;
};
GameNameRequest gamename_request(const GameNameOperation& operation);
// State always; availability and claim only with an NFC name whose body is at most 1024 bytes.
bool check_gamename_request(const GameNameOperation& operation);
// The name in normalisation form C; none when it has more than 64 code points then.
std::optional<std::string> normalize_game_name(std::string_view text);
// The core's rule for names in replies (taken as they arrived).
bool is_valid_game_name(std::string_view text);

struct GameNameErrorBody {
  std::optional<std::string> code;
  std::optional<std::string> rule;
};
GameNameErrorBody parse_gamename_error_body(std::string_view body);
std::optional<fw::Json> parse_gamename_response(const GameNameOperation& operation,
                                                const nlohmann::json& reply);

// One exchange with the service at the base, with the module session's access token.
[[nodiscard]] std::expected<fw::Json, GameNameError> send_gamename_request(
    std::string_view base, std::string_view access_token, const GameNameOperation& operation);

}  // namespace qlm::game_modules
