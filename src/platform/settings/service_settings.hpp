#pragma once

#include <optional>
#include <string>

namespace qlm::platform {

// Addresses of the network's services and the trust anchor for TLS. Release builds use the
// built-in values only; builds made with QLM_DEV_OVERRIDES take one environment variable per
// setting so tests can point the launcher at loopback fakes.
struct ServiceSettings {
  std::string account_url;               // QLM_ACCOUNT_URL
  std::string pay_url;                   // QLM_PAY_URL
  std::string content_url;               // QLM_CONTENT_URL (content and update host)
  std::string module_url;                // QLM_MODULE_URL (the game's module base origin)
  std::string web_url;                   // QLM_WEB_URL (the network's web site)
  std::string game_backend_url;          // QLM_GAME_BACKEND_URL (the official game backend)
  std::optional<std::string> ca_bundle;  // QLM_CA_BUNDLE: extra CA bundle; never set in release builds
};

// The built-in values, without any override.
ServiceSettings builtin_service_settings();

// The settings in force for this process: the built-in values, with the environment overrides
// applied when the build allows them. Read anew on each call (cheap; no global state).
ServiceSettings service_settings();

// True when this build honours the QLM_* overrides.
bool service_overrides_enabled();

}  // namespace qlm::platform
