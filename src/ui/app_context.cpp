/*
 * Assembles the context the framework starts from: fixed package and window data, the page
 * policies, the embedded assets, and the permission and updater settings derived from the caller's
 * settings.
 */
#include "ui/app_context.hpp"

#include <memory>

#include "ui/embedded_assets.hpp"

namespace qlm::ui {

fw::PackageInfo package_info() {
  return {"QUILLMOR",
          "0.0.68",
          "com.quillmor.launcher",
          "QUILLMOR launcher: sign in, verify your install, and play",
          "QUILLMOR",
          "launcher"};
}

fw::WindowDecl main_window_decl() {
  fw::WindowDecl w;
  w.label = "main";
  w.page = "index.html";
  w.title = "QUILLMOR";
  w.width = 1120;
  w.height = 700;
  w.min_width = 960;
  w.min_height = 600;
  w.decorations = false;  // the interface draws its own title bar
  w.shadow = true;
  w.visible = true;
  w.focus = true;
  w.center = false;
  w.zoom_hotkeys = false;
  w.devtools = false;
  w.drag_drop = true;
  return w;
}

fw::Json updater_settings(const ContextSettings& s) {
  // The host comes without a scheme, so https is fixed here. The double-brace placeholders are
  // left in the address as literal text.
  return fw::Json{
      {"endpoints",
       {"https://" + s.update_host + "/launcher/v1/updates/{{target}}/{{arch}}/{{current_version}}"}},
      {"pubkey", s.updater_pubkey},
      {"windows", {{"installMode", "quiet"}}},
      {"linux", {{"installer", s.update_installer}}}};
}

std::vector<std::uint8_t> default_window_icon() {
  // The brand mark reduced to 16 x 16: a gold ring on the shell's night blue.
  std::vector<std::uint8_t> rgba(16 * 16 * 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Doubling the coordinates puts the centre between pixels 7 and 8 without fractions: x =
      // 0..15 gives odd offsets from -15 to 15.
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      const int r2 = dx * dx + dy * dy;
      // Squared radii 11 and 15 in doubled units, so the ring runs from 5.5 to 7.5 pixels. Pixel
      // (1, 7) has 169 + 1 = 170 and is gold; (7, 7) has 2 and is blue.
      const bool ring = r2 >= 121 && r2 <= 225;
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 16 + x) * 4)];
      p[0] = ring ? 0xd4 : 0x03;
      p[1] = ring ? 0xa8 : 0x0c;
      p[2] = ring ? 0x4a : 0x15;
      // Outside the circle the pixel is transparent: the corner has 225 + 225 = 450.
      p[3] = r2 <= 225 ? 0xff : 0x00;
    }
  }
  return rgba;
}

fw::AppContext build_app_context(const ContextSettings& settings) {
  fw::AppContext ctx;
  ctx.package = package_info();
  ctx.windows = {main_window_decl()};
  ctx.csp = kPagePolicy;
  ctx.dev_csp = kDevPagePolicy;
  // The assets get the same policy text as `csp`, and add script hashes to their copy for each
  // page.
  ctx.assets = std::make_shared<EmbeddedAssets>(embedded_asset_set(), kPagePolicy);
  ctx.acl = build_permission_tables(settings.opener);
  ctx.updater = updater_settings(settings);
  ctx.default_icon_rgba = default_window_icon();
  return ctx;
}

}  // namespace qlm::ui
