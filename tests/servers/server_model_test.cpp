/*
 * Checks the rules for the server list in memory, with no file involved. Validators trim and judge
 * single values; the add, remove, select, key and folder rules take a StoredServers and change it
 * on success or return a coded error. Several tests pass one list through a chain of calls, so a
 * later expectation depends on which earlier calls succeeded. Where an input breaks several rules
 * at once, the expected code fixes the order of the checks. Loading follows other rules than
 * adding: sanitize_loaded_servers repairs or drops entries instead of refusing the list.
 */
#include "servers/server_model.hpp"

#include <gtest/gtest.h>

#include "platform/utf8_path.hpp"

namespace qlm::servers {
namespace {

// Reduces a result to text for the tables below: the error, the cleaned string, or "ok" for other
// value types. The choice must be made with if constexpr, because returning such a value as a
// string would not compile.
template <typename T>
std::string outcome(const std::expected<T, app::CodedError>& r) {
  if (!r) return r.error().text();
  if constexpr (std::is_same_v<T, std::string>)
    return *r;
  else
    return "ok";
}

TEST(ServerRules, NamesRealmNamesAndHostKeys) {
  struct Case {
    std::string input, expected;
  };
  // The limit of 40 counts characters, not bytes: 40 two-byte letters pass with an empty
  // expectation, which stands for the input unchanged. Blank includes the ideographic space
  // U+3000. Control characters are refused beyond ASCII as well, as U+0085 shows.
  const Case names[] = {
      {"  Ember Hold  ", "Ember Hold"},
      {"", "CORE_SERVERS_ENTER_NAME"},
      {"\xE3\x80\x80 ", "CORE_SERVERS_ENTER_NAME"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), "CORE_SERVERS_NAME_TOO_LONG {\"max\":\"40\"}"},
      {[] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xD0\x96";  // 40 Cyrillic letters, 80 bytes
         return s;
       }(),
       ""},
      {"tab\there", "CORE_SERVERS_NAME_CHARS"},
      {"c1\xC2\x85x", "CORE_SERVERS_NAME_CHARS"},
      {"del\x7F", "CORE_SERVERS_NAME_CHARS"},
  };
  for (const auto& c : names) {
    const auto got = outcome(validate_server_name(c.input));
    EXPECT_EQ(got, c.expected.empty() ? c.input : c.expected) << c.input;
  }
  // Lengths run from 3 to 24 after trimming. Hyphens alone are enough, so "---" passes where "--"
  // is too short; capitals and underscores are refused.
  const Case realms[] = {
      {" ember-hold ", "ember-hold"},
      {"Ember", "CORE_SERVERS_REALM_NAME_RULE"},
      {"--", "CORE_SERVERS_REALM_NAME_RULE"},
      {"---", "---"},
      {std::string(24, 'a'), std::string(24, 'a')},
      {std::string(25, 'a'), "CORE_SERVERS_REALM_NAME_RULE"},
      {"ember_hold", "CORE_SERVERS_REALM_NAME_RULE"},
  };
  for (const auto& c : realms) EXPECT_EQ(outcome(validate_realm_name(c.input)), c.expected) << c.input;
  // Lengths run from 16 to 512 after trimming. Both base64 alphabets are accepted, so + and / as
  // well as - and _. The last two inputs are 17 characters long, so it is the character that fails
  // them, not the length.
  const Case keys[] = {
      {std::string(16, 'A'), std::string(16, 'A')},
      {std::string(15, 'A'), "CORE_SERVERS_HOST_KEY_REJECTED"},
      {std::string(512, 'z'), std::string(512, 'z')},
      {std::string(513, 'z'), "CORE_SERVERS_HOST_KEY_REJECTED"},
      {"  abcDEF0123+/=-_xyz  ", "abcDEF0123+/=-_xyz"},
      {"abcdefghijklmnop!", "CORE_SERVERS_HOST_KEY_REJECTED"},
      {"abcdefgh ijklmnop", "CORE_SERVERS_HOST_KEY_REJECTED"},
  };
  for (const auto& c : keys) EXPECT_EQ(outcome(validate_host_key(c.input)), c.expected) << c.input;
  // Ids hold 1 to 40 characters. The word official is refused because it names the built-in
  // server, which is not an entry of the list.
  for (auto [id, ok] : std::initializer_list<std::pair<std::string, bool>>{{"a", true},
                                                                           {std::string(40, 'a'), true},
                                                                           {std::string(41, 'a'), false},
                                                                           {"", false},
                                                                           {"official", false},
                                                                           {"Official", false},
                                                                           {"s-0123456789ab", true},
                                                                           {"a_b", false}}) {
    EXPECT_EQ(is_entry_id(id), ok) << id;
  }
}

TEST(ServerRules, InstallRootsOverlap) {
  struct Case {
    std::string a, b;
    bool overlap;
  };
  // Paths are cut down to an install root, then compared part by part without regard to case,
  // non-ASCII letters included. Roots overlap when one equals or contains the other: /games/a
  // contains /games/a/sub, but /games/ab merely shares letters with it. A bare file name leaves no
  // parts, and so overlaps with everything.
  const Case cases[] = {
      {"/D/G/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe", "/d/g/Gravewind-Win64-Shipping.exe", true},
      {"/Games/G/Gravewind-Win64-Shipping.exe", "/games/g/Sub/Gravewind-Win64-Shipping.exe", true},
      {"/games/a/Morrow/Binaries/Win64/x.exe", "/games/b/Morrow/Binaries/Win64/x.exe", false},
      {"/games/a/Binaries/Win64/x.exe", "/games/a/Morrow/Binaries/Win64/x.exe", true},
      {"/games/ab/x.exe", "/games/a/x.exe", false},
      {"Gravewind-Win64-Shipping.exe", "/anything/else/x.exe", true},
      {"/games/b/../a/x.exe", "/games/a/x.exe", false},  // dot parts are dropped, not resolved
      {"/GAMES/\xC3\x84RA/x.exe", "/games/\xC3\xA4ra/sub/x.exe", true},
  };
  for (const auto& c : cases) {
    // The stored paths are UTF-8 text.
    const auto a = platform::utf8_path(c.a), b = platform::utf8_path(c.b);
    EXPECT_EQ(paths_overlap(a, b), c.overlap) << c.a << " | " << c.b;
    // Overlap must not depend on the order of the arguments.
    EXPECT_EQ(paths_overlap(b, a), c.overlap) << c.b << " | " << c.a;
  }
  // The Morrow/Binaries/Win64 tail and the executable are cut off, and the remaining parts are
  // lower-cased.
  EXPECT_EQ(install_root_components("/Games/GW/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"),
            (std::vector<std::string>{"games", "gw"}));
}

// NewServer takes kind, name, address and realm name, in this order.
NewServer realm(std::string realm_name, std::optional<std::string> name = std::nullopt) {
  return {ServerKind::ashveil_realm, std::move(name), std::nullopt, std::move(realm_name)};
}
NewServer local(std::string address, std::optional<std::string> name) {
  return {ServerKind::local, std::move(name), std::move(address), std::nullopt};
}

TEST(ServerRules, AddingChecksKindNamesAndDuplicates) {
  // Shared by all the steps below. Three adds succeed; the refused ones must leave the list
  // untouched, which the size at the end confirms.
  StoredServers list;
  EXPECT_EQ(add_server_rule(list, NewServer{}, "a").error().text(), "CORE_SERVERS_CHOOSE_KIND");
  EXPECT_EQ(add_server_rule(list, NewServer{ServerKind::official, {}, {}, {}}, "a").error().text(),
            "CORE_SERVERS_NOTHING_TO_ADD");
  auto r = add_server_rule(list, realm(" ember-hold ", "   "), "r1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "ember-hold");  // a blank name takes the realm name
  // The different name does not help: a realm may be listed once.
  EXPECT_EQ(add_server_rule(list, realm("ember-hold", "Other"), "r2").error().text(),
            "CORE_SERVERS_REALM_DUPLICATE {\"realmName\":\"ember-hold\"}");
  // The clash is with the name that r1 took over from its realm, compared without case. The detail
  // repeats the name as it was typed.
  EXPECT_EQ(add_server_rule(list, realm("ash-vale", "EMBER-HOLD"), "r2").error().text(),
            "CORE_SERVERS_NAME_DUPLICATE {\"name\":\"EMBER-HOLD\"}");
  EXPECT_EQ(
      add_server_rule(list, NewServer{ServerKind::ashveil_realm, {}, "https://x.example", "ash-vale"}, "r2")
          .error()
          .text(),
      "CORE_SERVERS_REALM_NO_ADDRESS");
  // The list has no such entry; the official server's own name counts as taken.
  EXPECT_EQ(
      add_server_rule(list, local("https://lan.example", "GRAVEWIND: THE ASHVEIL"), "l1").error().text(),
      "CORE_SERVERS_NAME_DUPLICATE {\"name\":\"GRAVEWIND: THE ASHVEIL\"}");
  // The address is checked first, then the realm name, then the name.
  EXPECT_EQ(add_server_rule(list, NewServer{ServerKind::local, {}, "ftp://x", "ember"}, "l1").error().text(),
            "CORE_SERVERS_ONLY_HTTPS");
  // The same kind of mistake with a good address now reaches the realm name check, and the missing
  // name is still not reported.
  EXPECT_EQ(add_server_rule(list, NewServer{ServerKind::local, {}, "https://lan.example", "ember"}, "l1")
                .error()
                .text(),
            "CORE_SERVERS_LOCAL_NEEDS_ADDRESS");
  // A local server has no realm name to fall back on, so its name is required.
  EXPECT_EQ(add_server_rule(list, local("https://lan.example", std::nullopt), "l1").error().text(),
            "CORE_SERVERS_ENTER_NAME");
  EXPECT_EQ(add_server_rule(list, NewServer{ServerKind::local, {}, {}, {}}, "l1").error().text(),
            "CORE_SERVERS_ENTER_ADDRESS");
  ASSERT_TRUE(add_server_rule(list, local("HTTPS://LAN.example/", "LAN"), "l1"));
  EXPECT_EQ(list.servers.back().backend_url, "https://lan.example");
  EXPECT_EQ(add_server_rule(list, local("https://lan.example:443", "LAN 2"), "l2").error().text(),
            "CORE_SERVERS_ADDRESS_DUPLICATE");
  // A name with characters outside the detail rule keeps its code but loses the detail.
  ASSERT_TRUE(add_server_rule(list,
                              local("https://b.example",
                                    "Lan\xE2\x80\x94"
                                    "B"),
                              "l3"));
  // The em dash is what keeps the name out of the detail. The clash itself is still found without
  // regard to case.
  EXPECT_EQ(add_server_rule(list,
                            local("https://c.example",
                                  "lan\xE2\x80\x94"
                                  "b"),
                            "l4")
                .error()
                .text(),
            "CORE_SERVERS_NAME_DUPLICATE");
  EXPECT_EQ(list.servers.size(), 3u);
}

TEST(ServerRules, TheThirtyThirdEntryIsRefusedFirst) {
  StoredServers list;
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(add_server_rule(list, realm("realm-" + std::to_string(i)), "r" + std::to_string(i)));
  // An empty request would otherwise be told to choose a kind, so this code shows that the size of
  // the list is tested before the request.
  EXPECT_EQ(add_server_rule(list, NewServer{}, "x").error().text(),
            "CORE_SERVERS_LIST_FULL {\"max\":\"32\"}");
}

TEST(ServerRules, RemoveSelectHostKeyOfficialInstall) {
  StoredServers list;
  ASSERT_TRUE(add_server_rule(list, realm("ember-hold"), "r1"));
  ASSERT_TRUE(add_server_rule(list, local("https://lan.example", "LAN"), "l1"));
  ASSERT_TRUE(add_server_rule(list, realm("ash-vale"), "r2"));
  EXPECT_EQ(remove_server_rule(list, "official").error().text(), "CORE_SERVERS_OFFICIAL_BUILT_IN");
  EXPECT_EQ(select_server_rule(list, "nope").error().text(), "CORE_SERVERS_NOT_IN_LIST");
  ASSERT_TRUE(select_server_rule(list, "l1"));
  // Removing an entry that is not selected keeps the selection, though l1 moves to the front.
  ASSERT_TRUE(remove_server_rule(list, "r1"));
  EXPECT_EQ(list.selected_id, "l1");
  EXPECT_EQ(list.servers.front().id, "l1");
  // Removing the selected entry has to move the selection to the official server, or it would
  // point at nothing.
  ASSERT_TRUE(remove_server_rule(list, "l1"));
  EXPECT_EQ(list.selected_id, "official");
  EXPECT_EQ(remove_server_rule(list, "l1").error().text(), "CORE_SERVERS_NOT_IN_LIST");

  // The key is judged before the id: with an unknown id, 15 characters give the key error and 16
  // give the id error.
  EXPECT_EQ(set_realm_host_key_rule(list, "nope", std::string(15, 'k')).error().text(),
            "CORE_SERVERS_HOST_KEY_REJECTED");
  EXPECT_EQ(set_realm_host_key_rule(list, "nope", std::string(16, 'k')).error().text(),
            "CORE_SERVERS_NOT_IN_LIST");
  // The address and name of the removed l1 are free again. The list is now r2, l2, so front()
  // below is r2.
  ASSERT_TRUE(add_server_rule(list, local("https://lan.example", "LAN"), "l2"));
  // Host keys belong to realms, so a local server is refused even with a good key.
  EXPECT_EQ(set_realm_host_key_rule(list, "l2", std::string(16, 'k')).error().text(),
            "CORE_SERVERS_HOST_TO_CONFIRM");
  ASSERT_TRUE(set_realm_host_key_rule(list, "r2", "  " + std::string(16, 'k') + " "));
  EXPECT_EQ(list.servers.front().host_public_key, std::string(16, 'k'));

  EXPECT_EQ(use_official_install_rule(list, "official").error().text(), "CORE_SERVERS_NOT_IN_LIST");
  EXPECT_EQ(use_official_install_rule(list, "l2").error().text(), "CORE_SERVERS_REALM_ONLY_OFFICIAL_INSTALL");
  // Set directly, so that the rule has a folder of the realm's own to clear.
  list.servers.front().game_exe_path = "/g/x.exe";
  ASSERT_TRUE(use_official_install_rule(list, "r2"));
  EXPECT_FALSE(list.servers.front().game_exe_path);
}

TEST(ServerRules, FolderSeparation) {
  StoredServers list;
  ASSERT_TRUE(add_server_rule(list, realm("ember-hold"), "r1"));
  ASSERT_TRUE(add_server_rule(list, local("https://a.example", "A"), "l1"));
  ASSERT_TRUE(add_server_rule(list, local("https://b.example", "B"), "l2"));
  const std::filesystem::path official = "/games/official/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
  // The official folder is not kept in this list, so the rule turns the id away whatever the path
  // is.
  EXPECT_EQ(set_server_folder_rule(list, "official", "/x/y.exe", official).error().text(),
            "CORE_SERVERS_OFFICIAL_FOLDER_SEPARATE");
  // Inside the official root /games/official counts as the same install, not just an equal path.
  EXPECT_EQ(set_server_folder_rule(list, "l1", "/games/official/sub/x.exe", official).error().text(),
            "CORE_SERVERS_OFFICIAL_FOLDER_LOCAL");
  // A realm may share the official install.
  ASSERT_TRUE(set_server_folder_rule(list, "r1", official, official));
  ASSERT_TRUE(set_server_folder_rule(list, "l1", "/games/a/Morrow/Binaries/Win64/x.exe", official));
  // Both paths reduce to the root /games/a, which l1 already holds.
  EXPECT_EQ(set_server_folder_rule(list, "l2", "/games/a/x.exe", official).error().text(),
            "CORE_SERVERS_FOLDER_SHARED");
  // The official server's new folder is checked against local servers too, here against l1 in
  // other letters.
  EXPECT_EQ(check_folder_separation(list, "official", "/GAMES/A/x.exe", official).error().text(),
            "CORE_SERVERS_FOLDER_SHARED");
  // The official folder is never tested against a realm's own folder.
  EXPECT_TRUE(check_folder_separation(list, "official", official, official));
  EXPECT_EQ(check_folder_separation(list, "nope", "/x", official).error().text(), "CORE_SERVERS_NOT_IN_LIST");
  // Without a known official folder, the comparison with the other local servers is what remains.
  ASSERT_TRUE(set_server_folder_rule(list, "l2", "/games/b/x.exe", std::nullopt));
  EXPECT_EQ(list.servers[2].game_exe_path, "/games/b/x.exe");
}

TEST(ServerRules, SanitizingKeepsWhatAFileMayHold) {
  std::vector<ServerEntry> read;
  read.push_back({"off", ServerKind::official, "O", {}, {}, {}, {}});
  read.push_back({"Upper", ServerKind::local, "L", "https://a.example", {}, {}, {}});
  read.push_back({"r0", ServerKind::ashveil_realm, "R", "https://dropped.example", "realm-x", {}, "short"});
  read.push_back({"r0", ServerKind::local, "dup", "https://a.example", {}, {}, {}});
  read.push_back(
      {"l", ServerKind::local, " LAN ", "HTTPS://A.example/", "leftover", "   ", std::string(20, 'k')});
  read.push_back({"bad", ServerKind::local, "B", "http://10.0.0.1", {}, {}, {}});
  read.push_back({"noname", ServerKind::ashveil_realm, "  ", {}, "realm-x", {}, {}});
  for (int i = 1; i < 40; ++i)
    read.push_back({"r" + std::to_string(i), ServerKind::ashveil_realm, "R", {}, "realm-x", {}, {}});
  // The 32 places go to r0, l and r1 to r30, so r31 to r39 are cut off.
  auto list = sanitize_loaded_servers("r39", read);
  ASSERT_EQ(list.servers.size(), 32u);
  EXPECT_EQ(list.servers[0].id, "r0");
  EXPECT_EQ(list.servers[0].kind, ServerKind::ashveil_realm);  // the first of a repeated id wins
  EXPECT_FALSE(list.servers[0].host_public_key);               // a bad key goes, the entry stays
  EXPECT_FALSE(list.servers[0].backend_url);
  // Repaired, not dropped: name trimmed, address normalised, and the blank path, the realm name
  // and the key removed, the last two having no place on a local server.
  EXPECT_EQ(list.servers[1], (ServerEntry{"l", ServerKind::local, "LAN", "https://a.example", {}, {}, {}}));
  EXPECT_EQ(list.selected_id, "official");  // r39 was past the 32 kept entries
  EXPECT_EQ(sanitize_loaded_servers("r2", read).selected_id, "r2");
  EXPECT_EQ(sanitize_loaded_servers(std::nullopt, read).selected_id, "official");
}

}  // namespace
}  // namespace qlm::servers
