/*
 * Calls the server commands by name through a hosted application, with JSON going in and out, and
 * checks the rows, the error codes and the files left on disk. Every test works in a temporary
 * data folder, with a realm directory that is unavailable. The tests also go around the commands,
 * editing the list file or holding the change gate, to set up states or confirm what was stored.
 * The gate and the game-running switch are process-wide, so a test that changes them must put them
 * back.
 */
#include "commands/server_commands.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "app/app_data_dir.hpp"
#include "app/game_hooks.hpp"
#include "game_running_slot.hpp"
#include "framework/hosted_app.hpp"
#include "servers/change_gate.hpp"
#include "servers/server_list_file.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
namespace fs = std::filesystem;

// A reference to the shared switch itself, so setting it here changes what the commands see.
std::atomic<bool>& g_game_running = qlm::servers::testing::game_running_switch();

class ServerCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first command, since the data folder is looked up from this variable.
    env_.set("APPDATA", dir_.path().string());
    g_game_running = false;
    std::vector<fw::CommandDecl> table = commands::server_commands(parts_);
    // Both groups of commands get the same parts, so a warning acknowledged through one is known
    // to the other.
    for (auto& d : commands::game_server_commands(parts_)) table.push_back(std::move(d));
    host_ = std::make_unique<test::HostedApp>(std::move(table));
  }
  // Runs after a failed assertion too, so no later test starts with a game that seems to be
  // running.
  void TearDown() override { g_game_running = false; }
  fs::path data() { return *app::app_data_dir(); }
  std::pair<int, Json> call(const std::string& name, const Json& args = Json::object()) {
    return host_->call(name, args.dump());
  }
  Json ok(const std::string& name, const Json& args = Json::object()) {
    // A wrong status is recorded but does not end the test; the answer in the message tells what
    // went wrong.
    auto [status, answer] = call(name, args);
    EXPECT_EQ(status, 200) << name << " " << answer;
    return answer;
  }
  std::string refused(const std::string& name, const Json& args = Json::object()) {
    auto [status, answer] = call(name, args);
    EXPECT_EQ(status, 400) << name << " " << answer;
    // A refusal is normally a JSON string with the code. Anything else is dumped as it is, so that
    // the comparison fails with readable text.
    return answer.is_string() ? answer.get<std::string>() : answer.dump();
  }
  std::string add(const Json& server) {
    // The answer is the whole list with the new entry last, which is where its generated id is
    // found.
    auto rows = ok("add_server", {{"server", server}});
    return rows.back()["id"].get<std::string>();
  }

  test::TempFolder dir_;
  test::EnvGuard env_;
  servers::RealmLookupCache cache_;
  // Takes a function, not a path: this member is built before SetUp has pointed APPDATA at the
  // temporary folder.
  servers::LocalServerConsent consent_{[] { return app::app_data_dir(); }};
  commands::ServerCommandParts parts_{&cache_, servers::unavailable_realm_directory, &consent_,
                                      [] { return platform::make_memory_store(); }};
  // Declared last and therefore destroyed first, before the cache and the consent that the command
  // parts point to.
  std::unique_ptr<test::HostedApp> host_;
};

TEST_F(ServerCommands, ListingWithNoFileShowsTheOfficialServerAndWritesNothing) {
  // Compares raw bytes, so the order of the keys and the explicit nulls are part of what is
  // checked.
  auto [status, bytes] = host_->call_raw("list_servers");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(
      bytes,
      R"([{"id":"official","kind":"official","name":"Gravewind: The Ashveil","backendUrl":"http://127.0.0.1:3000",)"
      R"("selected":true,"removable":false,"located":false,"usesOfficialFeed":true,"playBlockedReason":null,)"
      R"("folderProblem":null,"folderSource":"own","folder":null,"acknowledged":true,"warningRemembered":false}])");
  EXPECT_FALSE(fs::exists(data() / "servers.json"));
}

// A refused saved program reaches the row as its coded text, details and all.
TEST_F(ServerCommands, AFolderProblemIsListedAsItsCodedText) {
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "http://localhost:3001"}});
  auto list = servers::load_servers_file_in(data());
  for (auto& e : list.servers)
    if (e.id == lan) e.game_exe_path = (dir_.path() / "Other.exe").string();
  // Saved directly, past the commands, to get a program path into the entry that has the wrong
  // file name.
  ASSERT_TRUE(servers::save_servers_file(data(), list));
  auto [status, bytes] = host_->call_raw("list_servers");
  EXPECT_EQ(status, 200);
  EXPECT_NE(
      bytes.find(
          R"("folderProblem":"CORE_INSTALL_SAVED_FILE_NOT_EXE {\"exe\":\"Gravewind-Win64-Shipping.exe\"}")"),
      std::string::npos)
      << bytes;
}

TEST_F(ServerCommands, AddSelectAndRemoveThroughTheHost) {
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "http://localhost:3001"}});
  const auto realm = add({{"kind", "ashveil_realm"}, {"realmName", "ember-hold"}, {"name", nullptr}});
  EXPECT_EQ(refused("add_server",
                    {{"server", {{"kind", "local"}, {"name", "X"}, {"backendUrl", "http://10.0.0.1"}}}}),
            "CORE_SERVERS_ONLY_HTTPS_LOOPBACK");
  // rfind with position 0 tests for a prefix. An unknown kind already fails when the arguments are
  // read, so the text is not one of the CORE_ codes.
  EXPECT_EQ(refused("add_server", {{"server", {{"kind", "server"}}}}).rfind("invalid args `server`", 0), 0u);
  // Exactly the three texts: the one-key object form of an enumeration is no kind here.
  const Json object_kind = {
      {"kind", {{"local", nullptr}}}, {"name", "X"}, {"backendUrl", "http://localhost:3002"}};
  EXPECT_EQ(refused("add_server", {{"server", object_kind}}).rfind("invalid args `server`", 0), 0u);
  // Row 0 is the official server and the entries follow in the order they were added, so row 1 is
  // the local one.
  auto rows = ok("select_server", {{"serverId", lan}});
  EXPECT_TRUE(rows[1]["selected"].get<bool>());
  // Selecting a local server is allowed before its warning is acknowledged; playing on it is not.
  EXPECT_EQ(rows[1]["playBlockedReason"], "CORE_SERVERS_WARNING_BEFORE_PLAY");
  EXPECT_EQ(refused("select_server", {{"serverId", "nope"}}), "CORE_SERVERS_NOT_IN_LIST");
  EXPECT_EQ(refused("remove_server", {{"serverId", "official"}}), "CORE_SERVERS_OFFICIAL_BUILT_IN");
  rows = ok("remove_server", {{"serverId", lan}});
  ASSERT_EQ(rows.size(), 2u);
  // Removing the selected server makes the official one selected again.
  EXPECT_TRUE(rows[0]["selected"].get<bool>());
  EXPECT_EQ(rows[1]["id"], realm);
  // The selection survives a restart of the host only until the start-up pass.
  ok("select_server", {{"serverId", realm}});
  EXPECT_EQ(servers::load_servers_file_in(data()).selected_id, realm);
}

TEST_F(ServerCommands, ChangesAreRefusedWhileAGameRuns) {
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "https://lan.example"}});
  const auto other = add({{"kind", "ashveil_realm"}, {"realmName", "ember-hold"}});
  ok("select_server", {{"serverId", lan}});
  g_game_running = true;
  EXPECT_EQ(refused("select_server", {{"serverId", "official"}}), "CORE_INSTALL_CLOSE_BEFORE_SERVERS");
  EXPECT_EQ(refused("remove_server", {{"serverId", lan}}), "CORE_INSTALL_CLOSE_BEFORE_SERVERS");
  // The official server is refused as built in even while a game runs, so that check comes first.
  EXPECT_EQ(refused("remove_server", {{"serverId", "official"}}), "CORE_SERVERS_OFFICIAL_BUILT_IN");
  ok("remove_server", {{"serverId", other}});  // not the selected server: allowed
  EXPECT_EQ(servers::load_servers_file_in(data()).servers.size(), 1u);
  // Neither the refusals nor the removal may leave the gate held, or every later change would be
  // refused.
  EXPECT_FALSE(servers::change_gate().change_held());
  // Cleared first, so the refusal below can only come from the gate.
  g_game_running = false;
  // While another holder has the gate, a change is refused at once.
  auto permit = servers::change_gate().try_acquire();
  ASSERT_TRUE(permit);
  EXPECT_EQ(refused("select_server", {{"serverId", "official"}}), "CORE_SERVERS_PREPARING_LAUNCH");
  // Giving the permit back is enough to let the same change through.
  permit.reset();
  ok("select_server", {{"serverId", "official"}});
}

TEST_F(ServerCommands, UseOfficialInstallAndTheLocalWarning) {
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "https://lan.example"}});
  const auto realm = add({{"kind", "ashveil_realm"}, {"realmName", "ember-hold"}});
  EXPECT_EQ(refused("use_official_install", {{"serverId", lan}}), "CORE_SERVERS_REALM_ONLY_OFFICIAL_INSTALL");
  // The realm was added second, which puts it in row 2.
  EXPECT_EQ(ok("use_official_install", {{"serverId", realm}})[2]["folderSource"], "official");
  EXPECT_EQ(refused("acknowledge_local_server", {{"serverId", realm}, {"remember", true}}),
            "CORE_SERVERS_LOCAL_WARNING_ONLY");
  // Entries are found by id; "LAN" is only the name.
  EXPECT_EQ(refused("acknowledge_local_server", {{"serverId", "LAN"}, {"remember", true}}),
            "CORE_SERVERS_NOT_IN_LIST");
  auto rows = ok("acknowledge_local_server", {{"serverId", lan}, {"remember", false}});
  EXPECT_TRUE(rows[1]["acknowledged"].get<bool>());
  EXPECT_FALSE(rows[1]["warningRemembered"].get<bool>());
  // Without "remember" the acknowledgement stays in memory and no file is written.
  EXPECT_FALSE(fs::exists(data() / "local-server-consent.json"));
  rows = ok("acknowledge_local_server", {{"serverId", lan}, {"remember", true}});
  EXPECT_TRUE(rows[1]["warningRemembered"].get<bool>());
  // The exact bytes are fixed: two-space indentation and no line break at the end.
  EXPECT_EQ(test::read_file(data() / "local-server-consent.json"),
            "{\n  \"version\": 1,\n  \"remembered\": [\n    \"" + lan + "\"\n  ]\n}");
  ok("remove_server", {{"serverId", lan}});
  // Removing a server also drops its remembered warning; the file stays, with an empty list.
  EXPECT_EQ(test::read_file(data() / "local-server-consent.json"),
            "{\n  \"version\": 1,\n  \"remembered\": []\n}");
}

TEST_F(ServerCommands, ProbesWithoutATargetSendNothing) {
  EXPECT_EQ(refused("native_get_server_status"), "CORE_AUTH_CANT_REACH_SERVICE");
  // An explicit null id means the same as leaving it out.
  EXPECT_EQ(refused("native_get_server_status", {{"serverId", nullptr}}), "CORE_AUTH_CANT_REACH_SERVICE");
  // Any id other than the selected server's gives this code, even one that is in no list.
  EXPECT_EQ(refused("native_get_server_status", {{"serverId", "other"}}), "CORE_SERVERS_SELECTED_CHANGED");
  EXPECT_EQ(refused("native_official_play"), "CORE_AUTH_CANT_REACH_SERVICE");
  EXPECT_EQ(refused("native_get_policy", {{"serverId", nullptr}}), "GRAVEWIND_LAUNCH_UNAVAILABLE");
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "https://lan.example"}});
  ok("select_server", {{"serverId", lan}});
  EXPECT_EQ(refused("native_get_policy"), "CORE_SERVERS_WARNING_FIRST");
  EXPECT_EQ(refused("native_get_server_status", {{"serverId", lan}}), "CORE_SERVERS_WARNING_FIRST");
  ok("acknowledge_local_server", {{"serverId", lan}, {"remember", false}});
  // The same call now gets past the warning and fails at the next step, so the warning is checked
  // first.
  EXPECT_EQ(refused("native_get_policy"), "GRAVEWIND_LAUNCH_UNAVAILABLE");
}

TEST_F(ServerCommands, RealmLookupIsUnavailableSoConfirmationNeedsALookup) {
  const auto realm = add({{"kind", "ashveil_realm"}, {"realmName", "ember-hold"}});
  const auto lan = add({{"kind", "local"}, {"name", "LAN"}, {"backendUrl", "https://lan.example"}});
  EXPECT_EQ(refused("realm_lookup", {{"serverId", realm}}), "GRAVEWIND_LAUNCH_UNAVAILABLE");
  // The kind of the entry is checked before the directory is asked; otherwise this would be the
  // unavailable code as well.
  EXPECT_EQ(refused("realm_lookup", {{"serverId", lan}}), "CORE_SERVERS_HOST_TO_CONFIRM");
  EXPECT_EQ(refused("realm_lookup", {{"serverId", "nope"}}), "CORE_SERVERS_NOT_IN_LIST");
  EXPECT_EQ(refused("set_realm_host_key", {{"serverId", realm}}), "REALM_LOOKUP_REQUIRED");
  // An unknown id gives the same code as a realm without a lookup, so the cache is consulted
  // before the list.
  EXPECT_EQ(refused("set_realm_host_key", {{"serverId", "nope"}}), "REALM_LOOKUP_REQUIRED");
}

}  // namespace
}  // namespace qlm
