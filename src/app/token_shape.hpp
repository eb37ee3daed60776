#pragma once
// The shapes of the tokens the account service issues. The account client checks replies with
// them and the log writer redacts any text of these shapes, so the prefixes live only here.
#include <array>
#include <cstddef>
#include <string_view>

namespace qlm::app {

// Prefixes of the tokens the account service issues: the network's short form "qlm", one
// letter naming the kind, and "_". They are configuration of the service.
namespace token_prefix {
inline constexpr std::string_view device = "qlmd_";
inline constexpr std::string_view refresh = "qlmr_";
inline constexpr std::string_view mfa_challenge = "qlmm_";
inline constexpr std::string_view launch_ticket = "qlmt_";
inline constexpr std::string_view oauth_code = "qlmo_";
inline constexpr std::string_view link_confirmation = "qlml_";
inline constexpr std::array all{device, refresh, mfa_challenge, launch_ticket, oauth_code, link_confirmation};
}  // namespace token_prefix

inline constexpr std::size_t token_body_length = 43;

// The prefix byte for byte, then exactly 43 of [A-Za-z0-9_-]. Nothing is decoded.
bool is_prefixed_token(std::string_view token, std::string_view prefix) noexcept;

// The text has the shape of any of the service's tokens.
bool is_service_token(std::string_view text) noexcept;

}  // namespace qlm::app
