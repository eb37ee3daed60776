/*
 * Checks the pages and files built into the program and the settings its application context
 * declares. The Assets tests share one EmbeddedAssets made from the embedded set and the page
 * policy, and follow a request path through serve to a body, a content type and, for pages, a
 * policy. The AppContext test compares window, package and updater values with fixed ones, so a
 * change to those settings has to be made here as well.
 */
#include <gtest/gtest.h>

#include "ui/app_context.hpp"
#include "ui/embedded_assets.hpp"

namespace qlm {
namespace {

class Assets : public ::testing::Test {
 protected:
  ui::EmbeddedAssets assets{ui::embedded_asset_set(), ui::kPagePolicy};
};

TEST_F(Assets, BothPagesAndEveryScriptAreEmbedded) {
  auto paths = assets.paths();
  auto has = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) != paths.end(); };
  EXPECT_TRUE(has("/index.html"));
  EXPECT_TRUE(has("/confirm.html"));
  EXPECT_TRUE(has("/favicon.png"));
  std::size_t scripts = 0;
  // ends_with adds 1 or 0, so this counts the .js paths. Each needs a hash, and a script embedded
  // without one makes the counts differ.
  for (const auto& p : paths) scripts += p.ends_with(".js");
  EXPECT_EQ(assets.script_hashes().size(), scripts);
  EXPECT_GE(scripts, 2u);
}

TEST_F(Assets, PathsFallBackToTheMainPage) {
  struct Case {
    std::string request, page;
  };
  // An unknown path is answered with the main page and not an error, even when it ends in .js.
  // Escapes are decoded before the lookup: %63 is c, so that request finds the confirm page.
  const Case cases[] = {{"/", "/index.html"},
                        {"", "/index.html"},
                        {"/index.html", "/index.html"},
                        {"/confirm", "/confirm.html"},
                        {"/confirm/", "/confirm.html"},
                        {"/confirm.html", "/confirm.html"},
                        {"/%63onfirm.html", "/confirm.html"},
                        {"/no/such/file.js", "/index.html"}};
  const auto index = assets.get_asset("/index.html");
  const auto confirm = assets.get_asset("/confirm.html");
  for (const auto& c : cases) {
    auto res = assets.serve(c.request);
    ASSERT_TRUE(res) << c.request;
    EXPECT_EQ(res->body, c.page == "/index.html" ? *index : *confirm) << c.request;
    EXPECT_EQ(res->content_type, "text/html");
    ASSERT_TRUE(res->csp) << c.request;
  }
}

TEST_F(Assets, PagePolicyCarriesTheScriptHashesAndOtherFilesNone) {
  auto page = assets.serve("/");
  ASSERT_TRUE(page && page->csp);
  std::string expected_script_src = "script-src 'self'";
  for (const auto& h : assets.script_hashes()) {
    // The 32 bytes of a SHA-256 take 44 base64 characters, the last of them a single =, which
    // stands before the closing quote.
    EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='")) << h;
    expected_script_src += " " + h;
  }
  // The semicolon pins the end of the directive: the hashes follow 'self' in the order of
  // script_hashes, with nothing after them.
  EXPECT_NE(page->csp->find(expected_script_src + ";"), std::string::npos) << *page->csp;
  // The policies are pinned by length, so an edit that adds or removes characters fails until the
  // number is changed too.
  EXPECT_EQ(std::string(ui::kPagePolicy).size(), 219u);
  EXPECT_EQ(std::string(ui::kDevPagePolicy).size(), 281u);

  auto icon = assets.serve("/favicon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->content_type, "image/png");
  EXPECT_FALSE(icon->csp);
  // A PNG starts with one non-text byte before these letters, so the comparison begins at index 1.
  EXPECT_EQ(icon->body.substr(1, 3), "PNG");
}

TEST_F(Assets, ContentTypesFollowTheFileKind) {
  EXPECT_EQ(ui::content_type_for("/assets/main-x.js"), "text/javascript");
  EXPECT_EQ(ui::content_type_for("/assets/main-x.css"), "text/css");
  EXPECT_EQ(ui::content_type_for("/assets/hero-x.jpg"), "image/jpeg");
  EXPECT_EQ(ui::content_type_for("/assets/inter-x.woff2"), "font/woff2");
  EXPECT_EQ(ui::content_type_for("/page.html"), "text/html");
}

TEST(AppContext, DeclaresTheMainWindowAndUpdaterSettings) {
  auto ctx = ui::build_app_context({"updates.example", "KEY", {}});
  const auto* main = ctx.window_decl("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->width, 1120);
  EXPECT_EQ(main->height, 700);
  EXPECT_EQ(main->min_width, 960);
  EXPECT_EQ(main->min_height, 600);
  EXPECT_FALSE(main->decorations);
  EXPECT_FALSE(main->center);
  EXPECT_FALSE(main->zoom_hotkeys);
  EXPECT_FALSE(main->devtools);
  EXPECT_EQ(ctx.package.version, "0.0.68");
  EXPECT_EQ(ctx.package.identifier, "com.quillmor.launcher");
  EXPECT_EQ(ctx.package.description.size(), 57u);
  // The host passed in above appears in the address, while the parts in double braces stay
  // unfilled in the context.
  EXPECT_EQ(ctx.updater["endpoints"][0],
            "https://updates.example/launcher/v1/updates/{{target}}/{{arch}}/{{current_version}}");
  EXPECT_EQ(ctx.updater["windows"]["installMode"], "quiet");
  EXPECT_EQ(ctx.default_icon_rgba.size(), 1024u);
}

}  // namespace
}  // namespace qlm
