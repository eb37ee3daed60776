#pragma once
// The failure of the module session and of everything that reaches it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/service_failure.hpp"

namespace qlm::game_modules {

namespace module_code {
inline constexpr std::string_view not_configured = "MODULE_NOT_CONFIGURED";
inline constexpr std::string_view session_unavailable = "MODULE_SESSION_UNAVAILABLE";
inline constexpr std::string_view consent_outdated = "CONSENT_OUTDATED";
inline constexpr std::string_view server_unavailable = "SERVER_UNAVAILABLE";
inline constexpr std::string_view invalid_response = "INVALID_RESPONSE";
inline constexpr std::string_view account_ineligible = "QLM_ACCOUNT_INELIGIBLE";
}  // namespace module_code

// Nothing of its own beyond the code and status every service failure carries.
struct ModuleError : app::ServiceFailure {
  friend bool operator==(const ModuleError&, const ModuleError&) = default;
};

template <class T>
using ModuleResult = std::expected<T, ModuleError>;

inline std::unexpected<ModuleError> module_failure(std::string_view code, std::uint16_t status = 0) {
  return std::unexpected(ModuleError{{std::string(code), status}});
}

}  // namespace qlm::game_modules
