/*
 * Calls the three runtime commands through a hosted app and checks the status and the JSON that
 * come back. The commands get their parts and the selected server from callbacks into the fixture,
 * so a test can change the fixture's fields between calls and the next command sees it. Manifests
 * are published on the fixture's host, and the installed library is a plain file in its binaries
 * folder. Successful answers are mostly compared as text, which fixes key order and explicit nulls
 * along with the values.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/coded_error.hpp"
#include "commands/runtime_commands.hpp"
#include "framework/hosted_app.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::commands {
namespace {

using test::write_file;

// hosted has to stay the last member. Its callbacks use the fields above it, which are then built
// before it and destroyed after it.
class RuntimeCommandsTest : public ::testing::Test {
 protected:
  test::RuntimeFixture fx;
  servers::ServerKind kind = servers::ServerKind::official;
  // When true, the commands get the launcher's default parts in place of the fixture's.
  bool own_steps = false;
  // Starts as a function that does nothing, because calling an empty std::function would throw.
  std::function<void(servers::ResolvedServer&)> edit_server = [](servers::ResolvedServer&) {};
  test::HostedApp hosted{runtime_commands(RuntimeCommandParts{
      [this](fw::App& app) { return own_steps ? updates::default_runtime_parts(&app) : fx.parts(); },
      [this] {
        auto server = fx.server(kind);
        // Runs after the server is built for kind, so a test's edit has the last word.
        edit_server(server);
        return server;
      }})};
};

TEST_F(RuntimeCommandsTest, ServedManifestAnswersInTheInterfacesKeyOrder) {
  write_file(fx.binaries() / "Ashveil.dll", "old library");
  test::SignedRuntime(fx.host(), "new library", "3.0.0").publish();

  auto [status, body] = hosted.call_raw("check_runtime_update", R"({"channel":"stable"})");
  ASSERT_EQ(status, 200) << body;
  const std::string latest = test::sha256_hex("new library"), current = test::sha256_hex("old library");
  // The size 11 is the length of "new library", and the two digests tell the installed file from
  // the published one.
  EXPECT_EQ(body, R"({"available":true,"version":"3.0.0","currentSha256":")" + current +
                      R"(","latestSha256":")" + latest + R"(","size":11,"feedManaged":true})");

  // The old library does not match the manifest, so it is not verified, yet the manifest's version
  // is still reported.
  auto [vs, verdict] = hosted.call_raw("verify_installed_runtime", R"({"channel":"stable"})");
  EXPECT_EQ(verdict, R"({"verified":false,"reason":"CORE_ABOUT_RUNTIME_NOT_SIGNED","version":"3.0.0"})");

  // The install answers with the state it leaves behind: nothing more available, and the current
  // digest equal to the published one.
  auto [is, installed] = hosted.call("install_runtime_update", R"({"channel":"stable"})");
  ASSERT_EQ(is, 200) << installed.dump();
  EXPECT_EQ(installed["available"], false);
  EXPECT_EQ(installed["currentSha256"], latest);
  EXPECT_EQ(hosted.call("verify_installed_runtime", R"({"channel":"stable"})").second.dump(),
            R"({"verified":true,"reason":null,"version":"3.0.0"})");
  EXPECT_EQ(hosted.call("check_runtime_update", R"({"channel":"stable"})").second["available"], false);
}

TEST_F(RuntimeCommandsTest, MissingLibraryAndNothingPublished) {
  auto [s1, none] = hosted.call_raw("verify_installed_runtime", R"({"channel":"stable"})");
  EXPECT_EQ(none, R"({"verified":false,"reason":"CORE_ABOUT_NO_SIGNED_RUNTIME","version":null})");
  // With nothing published the unknown values are sent as null instead of being left out.
  EXPECT_EQ(
      hosted.call_raw("check_runtime_update", R"({"channel":"stable"})").second,
      R"({"available":false,"version":null,"currentSha256":null,"latestSha256":null,"size":null,"feedManaged":true})");
  test::SignedRuntime(fx.host(), "lib", "1.2").publish();
  EXPECT_EQ(hosted.call_raw("verify_installed_runtime", R"({"channel":"stable"})").second,
            R"({"verified":false,"reason":"CORE_ABOUT_RUNTIME_MISSING","version":"1.2"})");
  // A missing library counts as an available update, with null for the digest that cannot be
  // taken.
  auto check = hosted.call("check_runtime_update", R"({"channel":"stable"})").second;
  EXPECT_EQ(check["available"], true);
  EXPECT_TRUE(check["currentSha256"].is_null());
}

TEST_F(RuntimeCommandsTest, LocalServerAnswersAtOnceWithoutLookingAnywhere) {
  kind = servers::ServerKind::local;
  EXPECT_EQ(hosted.call_raw("verify_installed_runtime", R"({"channel":"stable"})").second,
            R"({"verified":false,"reason":"CORE_ABOUT_RUNTIME_OWN_FILES","version":null})");
  // Differs from the answer for an empty host only in feedManaged, which is how the page can tell
  // the two apart.
  const std::string own =
      R"({"available":false,"version":null,"currentSha256":null,"latestSha256":null,"size":null,"feedManaged":false})";
  EXPECT_EQ(hosted.call_raw("check_runtime_update", R"({"channel":"stable"})").second, own);
  EXPECT_EQ(hosted.call_raw("install_runtime_update", R"({"channel":"stable"})").second, own);
  // An empty request list shows that none of the three commands, the install included, contacted
  // the host.
  EXPECT_TRUE(fx.host().requests().empty());
}

TEST_F(RuntimeCommandsTest, TheLaunchersOwnStepsAnswerTheirCodes) {
  own_steps = true;
  for (const char* command : {"verify_installed_runtime", "check_runtime_update", "install_runtime_update"}) {
    EXPECT_EQ(hosted.call(command, R"({"channel":"stable"})"),
              std::pair(400, fw::Json("CORE_GRAVEWIND_MODULE_PENDING")))
        << command;
    EXPECT_EQ(hosted.call(command, R"({"channel":"beta"})"),
              std::pair(400, fw::Json("GRAVEWIND_LAUNCH_UNAVAILABLE")))
        << command;
  }
  // Only the status is checked here, not the wording of the error.
  EXPECT_EQ(hosted.call("check_runtime_update", "{}").first, 400) << "channel is required";
}

// The game folder's refusals reach the page as the server's resolution and the folder step made
// them, details and all.
TEST_F(RuntimeCommandsTest, TheGameFoldersRefusalIsAnsweredWhole) {
  // A manifest is published first, so that the refusals below come from the game folder and not
  // from a lack of anything to install.
  test::SignedRuntime(fx.host(), "lib", "1.2").publish();
  const struct {
    const char* label;
    std::function<void(servers::ResolvedServer&)> edit;
    std::string answer;
  } cases[] = {
      {"a saved file that is no game program",
       [](servers::ResolvedServer& s) {
         // Both cases clear the program, but this one also records why. The recorded problem must
         // win over the general CORE_REALM_LOCATE_GAME and keep its detail as JSON behind the
         // code.
         s.game_exe.reset();
         s.folder_problem =
             app::CodedError("CORE_INSTALL_SAVED_FILE_NOT_EXE", {{"exe", "Gravewind-Win64-Shipping.exe"}});
       },
       R"(CORE_INSTALL_SAVED_FILE_NOT_EXE {"exe":"Gravewind-Win64-Shipping.exe"})"},
      {"no game program known", [](servers::ResolvedServer& s) { s.game_exe.reset(); },
       "CORE_REALM_LOCATE_GAME"},
  };
  for (const auto& c : cases) {
    edit_server = c.edit;
    for (const char* command : {"verify_installed_runtime", "check_runtime_update", "install_runtime_update"})
      EXPECT_EQ(hosted.call(command, R"({"channel":"stable"})"), std::pair(400, fw::Json(c.answer)))
          << c.label << ", " << command;
  }
}

}  // namespace
}  // namespace qlm::commands
