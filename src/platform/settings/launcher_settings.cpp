#include "platform/settings/launcher_settings.hpp"

#include "platform/environment.hpp"

namespace qlm::platform {

LauncherSettings launcher_settings() {
  LauncherSettings s;
  s.chat_web = "https://discord.com";
  s.chat_server_id = "1180000000000000000";
  s.chat_channel_ids = {"1180000000000000001", "1180000000000000002"};
  s.chat_invite_web = "https://discord.gg";
  s.chat_invite_code = "quillmor";
  // The network has not published its update signing key to this repository; an update signed
  // by any other key is refused. This placeholder names an all-zero key, which signs nothing.
  s.updater_pubkey =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgICAwMDAwMDAwMDAwMDAwMDAwClJXUUFBQUFBQUFBQUFBQUFBQU"
      "FBQUFBQUFBQUFB"
      "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBCg==";
  // No installer for Linux packages is published yet.
  s.update_installer = "";
#ifdef QLM_DEV_OVERRIDES
  if (auto installer = env_var("QLM_UPDATE_INSTALLER")) s.update_installer = std::move(*installer);
#endif
  s.google_authorize_host = "accounts.google.com";
  s.discord_authorize_host = "discord.com";
  // The starter's published builds are not in this repository: these placeholders (an all-zero
  // digest of an empty file) accept no real program, so the game starts only through a starter
  // that the applied overlay release names.
  const std::string none(64, '0');
  s.starter_pins = {{"0.1.3", none, 0}, {"0.1.4", none, 0}, {"0.1.5", none, 0}};
  return s;
}

}  // namespace qlm::platform
