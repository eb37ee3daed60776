#pragma once
// Addresses and keys of the launcher itself that are settings rather than code: the community's
// chat links the opener may open and the self-updater's public key.
#include <cstdint>
#include <string>
#include <vector>

namespace qlm::platform {

// One accepted build of the game folder's starter program.
struct StarterBuildPin {
  std::string label;   // the build's version; not part of the pin
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
};

struct LauncherSettings {
  std::string chat_web;                       // the chat service's web address
  std::string chat_server_id;                 // the community's server
  std::vector<std::string> chat_channel_ids;  // two channels the interface links to
  std::string chat_invite_web;                // the chat service's invitation address
  std::string chat_invite_code;
  std::string updater_pubkey;  // minisign public key (base64, 156 characters)
  // Linux: the installer a verified launcher package is handed to (its path as the first
  // argument, then "/D=" and the launcher's folder); empty: the launcher cannot install updates.
  // QLM_UPDATE_INSTALLER in dev-override builds. Unused on Windows, where the package is the
  // installer.
  std::string update_installer;
  // Hosts of the identity providers' OAuth 2.0 authorization endpoints: an authorization address
  // that the account service returns must point there.
  std::string google_authorize_host;
  std::string discord_authorize_host;
  // The starter builds accepted when no applied overlay record names the starter.
  std::vector<StarterBuildPin> starter_pins;
};

LauncherSettings launcher_settings();

}  // namespace qlm::platform
