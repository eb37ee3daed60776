/*
 * Calls the game module commands through a hosted app whose module service is a fake, and compares
 * status and body with what the interface should get. A test first sets or scripts a document on
 * the fake, then reads it by command. Two things outlive a single app and need care between tests:
 * the installed version, and the prompt slot, which rests after each prompt. Opening a link also
 * depends on an earlier read, since only links already served for that game are accepted.
 */
#include <gtest/gtest.h>

#include <thread>

#include "game_modules/module_hooks.hpp"
#include "modules_app.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using fw::Json;
using testing::ModulesApp;
using namespace std::chrono_literals;

// The update controller's slot, filled once for this binary with a version the tests set.
std::optional<std::string>& installed_version() {
  static std::optional<std::string> version;
  // A static initialiser runs once per process, so the hook is filled a single time however often
  // tests come here. The lambda reads the static when it is called, not when it is made, so a
  // version assigned later through the returned reference is seen.
  static const bool filled =
      game_modules::module_hooks().installed_overlay_version.fill([] { return version; });
  (void)filled;
  return version;
}

// The link test needs this too: the news read through the command is what makes its links
// acceptable.
void serve_news(ModulesApp& h) {
  h.module_fake->set_document("/news", {ModuleServiceFake::news_document(), std::nullopt, std::nullopt});
}

TEST(GameModuleRead, AnswersThroughTheHost) {
  ModulesApp h;
  serve_news(h);
  auto [status, body] = h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "news"}});
  ASSERT_EQ(status, 200) << body.dump();
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["stale"], false);
  EXPECT_EQ(body["content"]["items"][0]["title"], "Season of Ash");
  EXPECT_EQ(body["content"]["items"][0]["body"][0]["kind"], "heading");

  // A game with no module service is not an error: the call answers 200 with null content and its
  // own status word.
  auto [other, unconfigured] = h.call("game_module_read", {{"gameId", "othergame"}, {"module", "news"}});
  EXPECT_EQ(other, 200);
  EXPECT_EQ(unconfigured, Json::parse(R"({"status":"notConfigured","stale":false,"content":null})"));

  // Refused while the arguments are parsed, so the body is a plain text message and not a code.
  auto [bad, text] = h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "videos"}});
  EXPECT_EQ(bad, 400);
  EXPECT_EQ(text,
            "invalid args `module` for command `game_module_read`: unknown variant `videos`, expected one of "
            "`notices`, `news`, `patchNotes`, `gameVersion`");

  // Notices have not been read before in this app, so there is no earlier answer when the service
  // fails.
  h.module_fake->script("GET", ModuleServiceFake::path("/notices"), FakeReply::json(500, ""));
  auto [failed, code] = h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "notices"}});
  EXPECT_EQ(failed, 400);
  EXPECT_EQ(code, "CORE_MODULE_UNAVAILABLE");
}

TEST(GameModuleRead, TheGameVersionIsTheInstalledOverlays) {
  ModulesApp h;
  // The version is shared by the whole process, so it is cleared here and again at the end;
  // otherwise the result would depend on which tests ran before.
  installed_version() = std::nullopt;
  h.module_fake->set_document(
      "/game-version",
      {Json{{"version", "1.4.3"}, {"releasedAt", "2026-02-01T00:00:00Z"}}, std::nullopt, std::nullopt});
  auto [s1, served] = h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "gameVersion"}});
  EXPECT_EQ(served["content"], Json::parse(R"({"version":"1.4.3","releasedAt":"2026-02-01T00:00:00Z"})"));
  // The installed 1.4.2 now wins over the served 1.4.3, and the content has no releasedAt, since
  // that date belongs to the served version.
  installed_version() = "1.4.2";
  auto [s2, installed] = h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "gameVersion"}});
  EXPECT_EQ(installed, Json::parse(R"({"status":"ok","stale":false,"content":{"version":"1.4.2"}})"));
  installed_version() = std::nullopt;
}

TEST(GameModuleMaintenance, AnswersTheRecord) {
  ModulesApp h;
  h.module_fake->set_document("/maintenance", {ModuleServiceFake::maintenance_document("draining", true),
                                               std::nullopt, std::nullopt});
  auto [status, body] = h.call("game_module_maintenance", {{"gameId", "gravewind"}});
  ASSERT_EQ(status, 200) << body.dump();
  EXPECT_EQ(body["maintenance"]["state"], "draining");
  EXPECT_EQ(body["maintenance"]["playBlocked"], true);
  // The play check uses the same modules state as the host's commands, so a blocking record stops
  // play with this code.
  EXPECT_EQ(
      game_modules::check_maintenance_before_play(*h.modules, "gravewind", std::chrono::steady_clock::now()),
      "CORE_GAME_MAINTENANCE");
  auto [s2, none] = h.call("game_module_maintenance", {{"gameId", "othergame"}});
  EXPECT_EQ(none, Json::parse(R"({"status":"notConfigured","maintenance":null,"stale":false})"));

  // A new app is needed because the first one has already read a maintenance record; here the 503
  // comes with nothing read before it.
  ModulesApp fresh;
  fresh.module_fake->script("GET", ModuleServiceFake::path("/maintenance"), FakeReply::json(503, ""));
  auto [s3, code] = fresh.call("game_module_maintenance", {{"gameId", "gravewind"}});
  EXPECT_EQ(s3, 400);
  EXPECT_EQ(code, "CORE_MODULE_UNAVAILABLE");
}

TEST(GameModuleOpenLink, OpensServedLinksOnlyAfterTheConfirmation) {
  // Answers are used in order: the first prompt is confirmed, the second cancelled. A refused link
  // must not prompt, or it would take an answer meant for a later call.
  ModulesApp h(R"([{"button":"confirm"},{"cancel":true}])");
  // Nothing was served yet: refused before any prompt.
  auto [s0, refused] =
      h.call("game_module_open_link", {{"gameId", "gravewind"}, {"url", "https://news.example.net/n1"}});
  EXPECT_EQ(refused, "CORE_MODULE_LINK_REFUSED");
  serve_news(h);
  ASSERT_EQ(h.call("game_module_read", {{"gameId", "gravewind"}, {"module", "news"}}).first, 200);
  // Each address differs from the served one in a single part: the scheme, the host, then the
  // path.
  for (const char* url :
       {"http://news.example.net/n1", "https://127.0.0.1/n1", "https://news.example.net/other"}) {
    EXPECT_EQ(h.call("game_module_open_link", {{"gameId", "gravewind"}, {"url", url}}).second,
              "CORE_MODULE_LINK_REFUSED")
        << url;
  }
  // Links count per game: this address was served for gravewind and is still refused for another
  // game.
  EXPECT_EQ(h.call("game_module_open_link", {{"gameId", "othergame"}, {"url", "https://news.example.net/n1"}})
                .second,
            "CORE_MODULE_LINK_REFUSED");

  ModulesApp::prompt_pause_over();
  // The upper-case host and the explicit default port still match the served link, and the address
  // opened is the normalised one, as the recorded line below shows.
  auto [s1, opened] = h.call("game_module_open_link",
                             {{"gameId", "gravewind"}, {"url", "https://NEWS.example.net:443/season"}});
  EXPECT_EQ(s1, 200);
  EXPECT_EQ(opened, true);
  EXPECT_EQ(h.opened(), "https://news.example.net/season\n");
  // Without this the slot would still be resting and the call would answer busy before reaching
  // the cancel.
  ModulesApp::prompt_pause_over();
  auto [s2, declined] =
      h.call("game_module_open_link", {{"gameId", "gravewind"}, {"url", "https://news.example.net/n1"}});
  EXPECT_EQ(declined, false);
  // Still one line: declining answers false, not an error, and opens nothing.
  EXPECT_EQ(h.opened(), "https://news.example.net/season\n");
  // A second click right after a prompt closed finds the slot resting.
  auto [s3, busy] =
      h.call("game_module_open_link", {{"gameId", "gravewind"}, {"url", "https://news.example.net/n1"}});
  EXPECT_EQ(busy, "CORE_REALM_PROMPT_BUSY");
}

TEST(ModuleSessionCommands, RetryAnswersNullAndSignOutForgetsTheSession) {
  ModulesApp h;
  auto [status, body] = h.call("native_module_session_retry");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, nullptr);

  h.sign_in("acc-1");
  const auto base = h.module_fake->social_base();
  // Taken from the session object directly; it is the same one the host manages, so the logout
  // command below acts on it.
  auto first = h.session->obtain_module_credential(base, "gravewind");
  ASSERT_TRUE(first) << first.error().code;
  ASSERT_EQ(h.call("qlmid_logout").first, 200);
  // The same account returns, so a new token can't be explained by a change of account: sign-out
  // itself must have dropped the old credential.
  h.sign_in("acc-1");
  auto second = h.session->obtain_module_credential(base, "gravewind");
  ASSERT_TRUE(second);
  EXPECT_NE(second->access_token, first->access_token);
  EXPECT_EQ(h.module_fake->sessions_issued(), 2u);
}

}  // namespace
}  // namespace qlm::commands
