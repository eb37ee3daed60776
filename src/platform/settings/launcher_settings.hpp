#pragma once
// Addresses and keys of the launcher itself that are settings rather than code: the community's
// chat links the opener may open and the self-updater's public key.
#include <string>
#include <vector>

namespace qlm::platform {

struct LauncherSettings {
  std::string chat_web;                        // the chat service's web address
  std::string chat_server_id;                  // the community's server
  std::vector<std::string> chat_channel_ids;   // two channels the interface links to
  std::string chat_invite_web;                 // the chat service's invitation address
  std::string chat_invite_code;
  std::string updater_pubkey;                  // minisign public key (base64, 156 characters)
  // Hosts of the identity providers' OAuth 2.0 authorization endpoints: an authorization address
  // that the account service returns must point there.
  std::string google_authorize_host;
  std::string discord_authorize_host;
};

LauncherSettings launcher_settings();

}  // namespace qlm::platform
