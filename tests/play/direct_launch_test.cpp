#include "play/direct/direct_launch.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/launch_flags.hpp"
#include "fakes/game_backend.hpp"
#include "fakes/test_certificates.hpp"
#include "launch/process/game_processes.hpp"
#include "launch/process/running_game.hpp"
#include "launch/stand_in.hpp"
#include "support/eventually.hpp"
#include "support/held_files.hpp"
#include "support/system_rules.hpp"
#include "servers/change_gate.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using fakes::FakeReply;

// Has the length of a SHA-256 in hex but is not the digest of the library's contents, "lib". A
// local server's launch succeeds all the same, because its files are not checked against the
// release.
const std::string kDigest(64, 'a');

// The default setup is one that launches: a case changes just the part whose effect it wants to
// see.
class DirectLaunch : public ::testing::Test {
 protected:
  DirectLaunch() {
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    env_.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());
    test::write_file(game_.folder() / "Ashveil.dll", "lib");
    test::write_file(game_.folder() / "winmm.dll", "lib");
    backend_.set_runtime_release(good_release());
    backend_.set_game_session(FakeReply::json(200, R"({"exchangeCode":"exch-1","eosVoice":null})"));
    game_.script({});
  }

  // The stand-in game a case started runs until it is released: it ends with its case (its
  // folder goes with the case, and the release with it).
  ~DirectLaunch() override {
    game_.release();
    (void)test::eventually([] {
      // A check that fails counts as "not yet", so the wait ends only on a definite answer that no
      // game runs.
      const auto running = launch::is_game_process_running();
      return running && !*running;
    });
  }
  // Every case starts once no game of an earlier one runs, or the running check refuses it.
  void SetUp() override {
    ASSERT_TRUE(test::eventually([] {
      const auto running = launch::is_game_process_running();
      return running && !*running;
    })) << "a game of an earlier case still runs";
  }

  // The release lists one file. Its size of 3 matches the "lib" written by the constructor, and
  // the additional braces make "files" a list holding one object.
  static FakeReply good_release() {
    return FakeReply::json(
        200, nlohmann::json{{"version", "1.2.3"},
                            {"channel", "stable"},
                            {"files", {{{"path", "Ashveil.dll"}, {"sha256", kDigest}, {"size", 3}}}}}
                 .dump());
  }
  servers::ResolvedServer local_server() const {
    servers::ResolvedServer s;
    s.entry = {"lan-1",      servers::ServerKind::local, "LAN",       backend_.base_url(),
               std::nullopt, game_.exe().string(),       std::nullopt};
    s.game_exe = game_.exe();
    return s;
  }
  DirectLaunchParts parts() const {
    DirectLaunchParts p;
    // Reads server_ when the launch asks, not when parts() is called, so a case may change server_
    // at any time before that. The callback points at the fixture and must not outlive it.
    p.active_server = [this] { return server_; };
    p.local_warning_accepted = [](std::string_view) { return true; };
    p.base_install_running = [] { return false; };
    // The values given here come back in the assertions: the token as the bearer, "acc-1" as the
    // account of the record and "Ana Lima" as the game's user name argument.
    p.issue_token = [](std::string_view server_id) -> std::expected<GameBackendToken, app::CodedError> {
      return GameBackendToken{std::string(server_id), platform::SecretText(std::string_view("srv-token-1")),
                              "acc-1", "Ana Lima"};
    };
    return p;
  }
  fs::path sessions() const { return dir_.path() / "local" / "QUILLMOR" / "Logs" / "Sessions"; }
  // No folder yet means no sessions, not an error. The order of the entries is unspecified, so
  // callers rely on their number or treat each one alike.
  std::vector<fs::path> session_folders() const {
    std::vector<fs::path> out;
    if (fs::exists(sessions()))
      for (const auto& e : fs::directory_iterator(sessions())) out.push_back(e.path());
    return out;
  }
  // The session record as it stands. It is replaced whole while the game runs, and on Windows
  // a read that meets the replacement finds no file for a moment: read until a whole one comes.
  static nlohmann::json session_record(const fs::path& folder) {
    for (int i = 0; i < 500; ++i) {
      // With exceptions turned off, a missing or half-written file gives a discarded value, which
      // leads to another try 10 ms later.
      auto record = nlohmann::json::parse(test::read_file(folder / "metadata.json"), nullptr, false);
      if (!record.is_discarded()) return record;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return session_record(folder);
  }
  // Gives empty text unless there is exactly one session, so a search for an expected line then
  // fails rather than reading some other session's log.
  std::string only_session_log() const {
    auto folders = session_folders();
    return folders.size() == 1 ? test::read_file(folders[0] / "launcher.log") : std::string();
  }

  // The order matters: server_ is built from game_ and backend_ and has to follow them, and dir_,
  // being first, is destroyed after all the others.
  test::TempFolder dir_;
  test::EnvGuard env_;
  test::StandIn game_;
  fakes::GameBackendFake backend_;
  servers::ResolvedServer server_ = local_server();
};

TEST_F(DirectLaunch, ALocalServerGrantsASessionAndTheGameStartsWithIt) {
  ASSERT_TRUE(secure_launch_body("stable", parts()));
  // The record comes from the started program itself, so it shows what really reached the process.
  auto seen = game_.wait_record();
  ASSERT_TRUE(seen);
  // The arguments are checked by position, so a change in their order fails here as well. The
  // password is the exchange code from the backend's session answer.
  const auto argv = (*seen)["argv"];
  EXPECT_EQ(argv[5], "-AUTH_PASSWORD=exch-1");
  EXPECT_EQ(argv[8], "-epicusername=Ana Lima");
  const auto env = (*seen)["env"].dump();
  // The quotes belong to the search text: they make it match a whole entry of the dumped list, not
  // the beginning of a longer value.
  EXPECT_NE(env.find("\"ASHVEIL_RUNTIME_PROFILE=production\""), std::string::npos);
  EXPECT_EQ(env.find("ASHVEIL_BACKEND_URL"), std::string::npos);  // a local server's game finds its own

  // The policy, status, release and session requests each carry only the server's own bearer.
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/launcher/v1/policy"},
                                                        {"GET", "/launcher/v1/status"},
                                                        {"GET", "/launcher/v1/runtime/stable/windows-x86_64"},
                                                        {"POST", "/launcher/v1/game-sessions"}}) {
    auto sent = backend_.requests_to(method, path);
    ASSERT_EQ(sent.size(), 1u) << path;
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer srv-token-1") << path;
  }
  const auto body = nlohmann::json::parse(backend_.requests_to("POST", "/launcher/v1/game-sessions")[0].body);
  EXPECT_EQ(body["buildChangelist"], 647472);
  EXPECT_EQ(body["runtimeChannel"], "stable");
  EXPECT_EQ(body["runtimeManifestVersion"], "1.2.3");
  EXPECT_EQ(body["runtimeArtifacts"][0]["path"], "Ashveil.dll");
  EXPECT_EQ(body["executableSha256"].get<std::string>().size(), 64u);
  EXPECT_FALSE(body.contains("realm"));
  EXPECT_EQ(body["launcher"]["version"], "0.0.68");

  auto folders = session_folders();
  ASSERT_EQ(folders.size(), 1u);
  const auto record = session_record(folders[0]);
  EXPECT_EQ(record["launchSessionId"], folders[0].filename().string());
  EXPECT_EQ(record["accountId"], "acc-1");
  EXPECT_EQ(record["authScope"], "lan-1");
  EXPECT_EQ(record["channel"], "stable");
  EXPECT_TRUE(record["exitCode"].is_null());
  const auto log = test::read_file(folders[0] / "launcher.log");
  for (const char* line :
       {"play preparation started; verifying signed runtime", "server: local (its install folder)",
        "runtime: this server's own files; the launcher does not install or check them",
        "; checking install and account", "play requested for account acc-1", "process created (pid",
        "post-spawn crash check passed", "process started ("})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // The log is kept on disk, so neither the bearer nor the exchange code may appear in it.
  EXPECT_EQ(log.find("srv-token-1"), std::string::npos);
  EXPECT_EQ(log.find("exch-1"), std::string::npos);

  game_.release();
  // The exit code is written some time after the game ends, so the record is polled, up to 1000
  // times with 10 ms between tries.
  for (int i = 0; i < 1000 && session_record(folders[0])["exitCode"].is_null(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(session_record(folders[0])["exitCode"], 0);
}

// The executable and both libraries are held from their check until the game has started, and
// the program started is the one that was hashed: on Linux even when its name is swapped
// meanwhile, on Windows the held name cannot be moved at all.
TEST_F(DirectLaunch, TheVerifiedFilesAreHeldUntilTheGameHasStarted) {
  const fs::path exe = game_.exe();
  const fs::path moved = exe.string() + ".verified";
  test::write_file(moved.string() + ".script", test::read_file(exe.string() + ".script"));
  std::vector<fs::path> held_during;
  bool swapped = false;
  // The session request falls after the files were checked and before the process starts, which is
  // the stretch in which the files must be held.
  backend_.on_game_session([&] {
    for (const auto& file : {exe, game_.folder() / "Ashveil.dll", game_.folder() / "winmm.dll"})
      if (test::held_by_this_process(file)) held_during.push_back(file);
    std::error_code ec;
    fs::rename(exe, moved, ec);
    swapped = !ec;
    if (swapped) {
      // The replacement exits with 3 and writes no record, so a record arriving later proves that
      // the verified program ran.
      test::write_file(exe, "#!/bin/sh\nexit 3\n");
      fs::permissions(exe, fs::perms::owner_all);
    }
  });
  ASSERT_TRUE(secure_launch_body("stable", parts()));
  // Compared in order, so the list must match the order in which the hook tried the files.
  EXPECT_EQ(held_during,
            (std::vector<fs::path>{exe, game_.folder() / "Ashveil.dll", game_.folder() / "winmm.dll"}));
  EXPECT_EQ(swapped, !test::kHeldFilesKeepTheirNames);
  auto seen = game_.wait_record();
  ASSERT_TRUE(seen) << "the swapped-in program ran instead of the verified one";
  // After a swap the verified file lives under the moved name, so that is where a leftover hold
  // would show.
  EXPECT_FALSE(test::held_by_this_process(swapped ? moved : exe));
  EXPECT_FALSE(test::held_by_this_process(game_.folder() / "Ashveil.dll"));
  EXPECT_FALSE(test::held_by_this_process(game_.folder() / "winmm.dll"));
  game_.release();
}

// A library loads by its name: one swapped in after its check refuses the start before the game
// runs (on Windows the held name cannot be moved, and the start goes on).
TEST_F(DirectLaunch, ALibrarySwappedAfterItsCheckRefusesTheStart) {
  const fs::path library = game_.folder() / "Ashveil.dll";
  bool swapped = false;
  backend_.on_game_session([&] {
    const fs::path other = library.string() + ".other";
    // The copy has the same bytes as the checked library. A comparison of contents would find no
    // difference, so the refusal has to come from the file's identity.
    test::write_file(other, test::read_file(library));
    std::error_code ec;
    fs::rename(other, library, ec);
    swapped = !ec;
  });
  const auto started = secure_launch_body("stable", parts());
  if (swapped) {
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().text(), "CORE_VERIFY_FILE_IDENTITY");
    // A game that wrongly started needs a moment to write its record, so its absence is judged
    // after 1.5 s.
    EXPECT_FALSE(game_.wait_record(std::chrono::milliseconds(1500)))
        << "the game ran with the swapped library";
  } else {
    EXPECT_TRUE(started);
  }
  game_.release();
}

TEST_F(DirectLaunch, ThisReleasesTokenStepRefusesBeforeAnythingIsSent) {
  auto p = parts();
  // Puts the launcher's own token step in place of the fixture's, which hands out a ready token.
  p.issue_token = issue_game_backend_token;
  EXPECT_EQ(secure_launch_body("stable", p).error().text(), "GRAVEWIND_LAUNCH_UNAVAILABLE");
  EXPECT_TRUE(backend_.requests().empty());
  // The refused launch still leaves one session folder whose log gives the reason.
  EXPECT_NE(only_session_log().find("preparation failed: out-of-scope; elapsed="), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(game_.record_path()));
}

// Each step arranges one obstacle and clears it before the next, so that every code comes from its
// own check.
TEST_F(DirectLaunch, TheFirstChecksRefuseInTheirOrder) {
  {
    app::launcher_update_installing().store(true);
    EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), "CORE_LAUNCH_UPDATE_INSTALLING");
    // The flag belongs to the whole process: left set, it would refuse the launches that follow.
    app::launcher_update_installing().store(false);
  }
  {
    // The gate stays taken as long as this variable lives, so the launch has to be tried inside
    // the same block.
    auto held = servers::change_gate().try_acquire();
    EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), "CORE_LAUNCH_ALREADY_PREPARING");
  }
  auto p = parts();
  p.base_install_running = [] { return true; };
  EXPECT_EQ(launch_game_secure("stable", p).error().text(), "CORE_GAME_INSTALL_WAIT_PLAY");
  p = parts();
  p.local_warning_accepted = [](std::string_view) { return false; };
  EXPECT_EQ(launch_game_secure("stable", p).error().text(), "CORE_SERVERS_WARNING_FIRST");
  // The change reaches the launch through parts(), whose callback returns server_ as it stands at
  // that moment.
  server_.entry.kind = servers::ServerKind::ashveil_realm;
  server_.entry.backend_url = "https://realm.example";
  EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), "REALM_HOST_KEY_REQUIRED");
  server_.entry = {
      "official",  servers::ServerKind::official, "Official", std::nullopt, std::nullopt, std::nullopt,
      std::nullopt};
  // No runtime update stands in this launcher: the official server has no release to play.
  EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), "CORE_LAUNCH_NO_RUNTIME_RELEASE");
  // Covers all the refusals above: none of them sent a request or started the game.
  EXPECT_TRUE(backend_.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(game_.record_path()));
}

TEST_F(DirectLaunch, TheBackendsAnswersRefuseWithTheirCodes) {
  // The expected code is the full text, so where an error carries details, they are compared too.
  struct Case {
    std::string name, code;
    std::function<void()> arrange;
  } cases[] = {
      {"channel", "CORE_LAUNCH_ACCESS_CHANGED",
       [&] {
         // The policy is complete except that it names "beta" while the launch asks for "stable".
         auto policy = fakes::GameBackendFake::complete_policy();
         policy["channel"] = "beta";
         backend_.set_policy(FakeReply::json(200, policy.dump()));
       }},
      {"no release", "CORE_LAUNCH_NO_CHANNEL_RELEASE {\"channel\":\"stable\"}",
       [&] { backend_.set_runtime_release(FakeReply::json(404, "")); }},
      {"bad release", "CORE_LAUNCH_INVALID_RELEASE",
       [&] {
         backend_.set_runtime_release(FakeReply::json(200, R"({"version":"1","channel":"beta","files":[]})"));
       }},
      {"realm offline", "CORE_LAUNCH_REALM_OFFLINE",
       [&] { backend_.set_game_session(FakeReply::json(403, R"({"error":{"code":"REALM_OFFLINE"}})")); }},
      {"realm other", "CORE_LAUNCH_REALM_REFUSED",
       [&] {
         // Only REALM_OFFLINE has a code of its own here. Another refusal such as REALM_FULL
         // becomes the general one, and the server's message is not part of the text.
         backend_.set_game_session(
             FakeReply::json(403, R"({"error":{"code":"REALM_FULL","message":"full tonight"}})"));
       }},
      {"bad session", "CORE_LAUNCH_INVALID_LAUNCH",
       [&] { backend_.set_game_session(FakeReply::json(200, R"({"eosVoice":null})")); }},
      // The server's refusal of its saved program is answered with its details.
      {"folder refused", "CORE_INSTALL_SAVED_FILE_NOT_EXE {\"exe\":\"Gravewind-Win64-Shipping.exe\"}",
       [&] {
         server_.folder_problem =
             app::CodedError("CORE_INSTALL_SAVED_FILE_NOT_EXE", {{"exe", "Gravewind-Win64-Shipping.exe"}});
       }},
  };
  for (auto& c : cases) {
    // Undoes the previous row before the next is arranged. The session answer is not reset: rows
    // that depend on it set their own, and "folder refused" expects its own code although the bad
    // session answer before it still stands.
    backend_.set_policy(FakeReply::json(200, fakes::GameBackendFake::complete_policy().dump()));
    backend_.set_runtime_release(good_release());
    c.arrange();
    EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), c.code) << c.name;
    EXPECT_FALSE(std::filesystem::exists(game_.record_path())) << c.name;
    // Without this the folder problem would carry over into the launch after the table, which
    // expects another code.
    server_.folder_problem.reset();
  }
  // A refused game session never writes the full record: only the first one stands.
  for (const auto& folder : session_folders()) EXPECT_FALSE(session_record(folder).contains("accountId"));
  // Any process number other than 0 stands for a running game. It is shared by the whole process,
  // so it is put back to 0 afterwards.
  launch::running_game_pid().store(4242);
  EXPECT_EQ(launch_game_secure("stable", parts()).error().text(), "CORE_LAUNCH_ALREADY_RUNNING");
  launch::running_game_pid().store(0);
}

TEST_F(DirectLaunch, LeavingTheTestLaneRunsTheLaunchOnceMore) {
  // The folder carries both signs of the test lane: the flag file and the marker text inside the
  // library.
  test::write_file(game_.folder() / "ASHVEIL_TEST_RUNTIME.flag", "");
  test::write_file(game_.folder() / "Ashveil.dll", "lib ASHVEIL_TEST_AIDS_BUILD_DO_NOT_PUBLISH lib");
  // The same refusal answers both attempts, so the second one fails as well. The two requests and
  // two session folders counted below show that there is one repeat and not an endless one.
  backend_.set_game_session(FakeReply::json(409, R"({"error":{"code":"RUNTIME_BUILD_UNSUPPORTED"}})"));
  auto answer = secure_launch_body("stable", parts());
  ASSERT_FALSE(answer);
  // This code is the internal signal for the repeat, and the caller must get the second attempt's
  // error instead.
  EXPECT_NE(answer.error().code(), kTestRuntimeLaneLeft);
  EXPECT_FALSE(fs::exists(game_.folder() / "ASHVEIL_TEST_RUNTIME.flag"));
  EXPECT_EQ(backend_.requests_to("POST", "/launcher/v1/game-sessions").size(), 2u);
  EXPECT_EQ(session_folders().size(), 2u);
}

}  // namespace
}  // namespace qlm::play
