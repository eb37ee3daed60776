#pragma once
// The application context: package information, the main window's declaration, the content
// security policies, the embedded assets, the permission tables and the updater's settings.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/context.hpp"
#include "ui/permissions.hpp"

namespace qlm::ui {

inline constexpr const char* kPagePolicy =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; script-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// In force only when the interface comes from a local dev server instead of the asset set.
inline constexpr const char* kDevPagePolicy =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://localhost:1420 "
    "ws://localhost:1420 "
    "ws://localhost:1421; style-src 'self' 'unsafe-inline'; img-src 'self' data:; script-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The settings the context is built from (service addresses and keys are settings, not code).
struct ContextSettings {
  std::string update_host;     // the content and update host, without scheme
  std::string updater_pubkey;  // minisign public key, base64 (156 characters)
  OpenerAddresses opener;
  std::string update_installer = {};  // the program a verified launcher package is handed to (Linux)
};

fw::PackageInfo package_info();
fw::WindowDecl main_window_decl();
fw::Json updater_settings(const ContextSettings& settings);
std::vector<std::uint8_t> default_window_icon();  // 16 x 16 RGBA

fw::AppContext build_app_context(const ContextSettings& settings);

}  // namespace qlm::ui
