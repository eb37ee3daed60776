/*
 * Pins how the server list travels between memory and servers.json: the exact bytes written, what
 * a reader accepts, and when a change reaches the disk. Tests plant raw text through the fixture,
 * run a transaction such as add_server_body or select_server_body, then compare the file or the
 * reloaded list. Three outcomes are kept apart: a file that cannot be read fails the transaction,
 * a damaged one reads as the default list with a flag, and a readable one is tidied at its next
 * write.
 */
#include "servers/server_list_file.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "server_list_file_fixture.hpp"
#include "support/wine.hpp"

namespace qlm::servers {
namespace {

namespace fs = std::filesystem;

TEST_F(ServerListFile, WritesTwoSpacePrettyJsonByteForByte) {
  StoredServers list;
  list.selected_id = "s-1";
  // Fields go by position: id, kind, name, backend_url, realm_name, game_exe_path,
  // host_public_key. The empty ones must be missing from the JSON, not written as null. The name
  // checks that quotes are escaped while UTF-8 letters stay as they are.
  list.servers.push_back(
      {"s-1", ServerKind::local, "L\xC3\xA4n \"1\"", "http://localhost:3001", {}, "C:\\G\\x.exe", {}});
  list.servers.push_back(
      {"s-2", ServerKind::ashveil_realm, "R", {}, "ember-hold", {}, "k" + std::string(15, 'K')});
  ASSERT_TRUE(save_servers_file(dir_.path(), list));
  EXPECT_EQ(read(),
            "{\n"
            "  \"version\": 1,\n"
            "  \"selectedId\": \"s-1\",\n"
            "  \"servers\": [\n"
            "    {\n"
            "      \"id\": \"s-1\",\n"
            "      \"kind\": \"local\",\n"
            "      \"name\": \"L\xC3\xA4n \\\"1\\\"\",\n"
            "      \"backendUrl\": \"http://localhost:3001\",\n"
            "      \"gameExePath\": \"C:\\\\G\\\\x.exe\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"s-2\",\n"
            "      \"kind\": \"ashveil_realm\",\n"
            "      \"name\": \"R\",\n"
            "      \"realmName\": \"ember-hold\",\n"
            "      \"hostPublicKey\": \"kKKKKKKKKKKKKKKK\"\n"
            "    }\n"
            "  ]\n"
            "}");
  // The second save must replace the longer first file completely and leave no temporary file
  // behind.
  ASSERT_TRUE(save_servers_file(dir_.path(), StoredServers{}));
  EXPECT_EQ(read(), "{\n  \"version\": 1,\n  \"selectedId\": \"official\",\n  \"servers\": []\n}");
  EXPECT_FALSE(fs::exists(dir_.path() / "servers.json.tmp"));
}

TEST_F(ServerListFile, ReadsWhatAnOlderOrOtherWriterLeft) {
  EXPECT_EQ(read_servers_file(dir_.path())->list.selected_id, "official");  // no file
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(file()));
  // A higher version number and unknown keys, nested ones included, are no damage.
  write(
      R"({"version":7,"selectedId":"a","servers":[{"id":"a","kind":"local","name":"A","backendUrl":"https://a.example","extra":{"x":[1]}}],"more":1})");
  auto r = read_servers_file(dir_.path());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->damaged);
  EXPECT_EQ(r->list.selected_id, "a");
  // A null, missing or dangling selection falls back to the official server, so selected_id has a
  // usable value after each of these reads.
  for (const char* text : {R"({"selectedId":null})", R"({})", R"({"selectedId":"gone","servers":[]})"}) {
    write(text);
    EXPECT_EQ(read_servers_file(dir_.path())->list.selected_id, "official") << text;
  }
}

TEST_F(ServerListFile, DamagedFilesReadAsTheDefaultList) {
  // One departure per text: a kind in the wrong case, a missing name, a repeated key, a trailing
  // comma, null for the list, text after the end. The version has to fit an unsigned 32-bit
  // integer, so 4294967296 is the first value too large.
  const char* damaged[] = {
      R"({"servers":[{"id":"a","kind":"Local","name":"A","backendUrl":"https://a.example"}]})",
      // A kind is exactly one of its texts; the enumerations' object form is not one.
      R"({"servers":[{"id":"a","kind":{"local":null},"name":"A","backendUrl":"https://a.example"}]})",
      R"({"servers":[{"id":"a","kind":"local","backendUrl":"https://a.example"}]})",
      R"({"selectedId":"a","selectedId":"a"})", R"({"servers":[],})", R"({"servers":null})",
      R"({"version":-1})", R"({"version":1.5})", R"({"version":4294967296})", R"({"servers":[]} x)",
      R"({"servers":[{"id":"a","kind":"local","name":"A","id":"b"}]})", R"([1,"official",[]])",
      R"({"servers":[)",  // truncated
  };
  for (const char* text : damaged) {
    write(text);
    auto r = read_servers_file(dir_.path());
    // Damage is reported by the flag on a successful read, not as an error; callers have to look
    // at both.
    ASSERT_TRUE(r) << text;
    EXPECT_TRUE(r->damaged) << text;
    EXPECT_TRUE(r->list.servers.empty()) << text;
  }
}

TEST_F(ServerListFile, ALinkedFileFailsTransactionsAndLoadsAsDefault) {
  const auto other = dir_.path() / "elsewhere.json";
  // The target holds a good list, so the refusals below come from the link and not from its
  // content.
  test::write_file(
      other,
      R"({"selectedId":"a","servers":[{"id":"a","kind":"local","name":"A","backendUrl":"https://a.example"}]})");
  QLM_PLANT_LINK(other, file(), false);
  EXPECT_EQ(select_server_body(dir_.path(), "official").error().text(), "CORE_SERVERS_STORE_READ");
  EXPECT_EQ(add_server_body(dir_.path(), realm("ember-hold")).error().text(), "CORE_SERVERS_STORE_READ");
  EXPECT_TRUE(load_servers_file_in(dir_.path()).servers.empty());
  // Neither failed transaction may have replaced the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(ServerListFile, UnreadableFilesFailTransactionsAndLoadAsDefault) {
  write(std::string("{\"servers\":[],\"x\":\"\xFF\"}"));  // not UTF-8
  EXPECT_EQ(migrate_servers_file_in(dir_.path()).error().text(), "CORE_SERVERS_STORE_READ");
  fs::remove(file());
  // A folder in the file's place is a read failure too, not the same as having no file. It has to
  // go again before the next write.
  fs::create_directory(file());
  EXPECT_EQ(migrate_servers_file_in(dir_.path()).error().text(), "CORE_SERVERS_STORE_READ");
  fs::remove(file());

  // Over the store's 16 MiB: refused whole, never parsed.
  write("{\"servers\":[]," + std::string(16 * 1024 * 1024, ' ') + "}");
  EXPECT_EQ(select_server_body(dir_.path(), "official").error().text(), "CORE_SERVERS_STORE_READ");
  // The fixed text adds 14 bytes before the blanks and 1 after them, hence 15 over the limit. The
  // unchanged size shows that the refused file was not rewritten.
  EXPECT_EQ(fs::file_size(file()), 16u * 1024 * 1024 + 15);
}

TEST_F(ServerListFile, ADamagedFileIsCopiedAsideOnlyByAChange) {
  const std::string damaged = R"({"servers":[{"id":"a","kind":"Local"}]})";
  write(damaged);
  // Selecting the official server and the start-up pass change nothing: the file stays.
  ASSERT_TRUE(select_server_body(dir_.path(), "official"));
  EXPECT_EQ(*migrate_servers_file_in(dir_.path()), false);
  EXPECT_EQ(read(), damaged);
  EXPECT_FALSE(fs::exists(dir_.path() / "servers.json.bad"));
  // The add starts from the empty default list, because nothing of the damaged file is salvaged.
  // Its bytes survive in servers.json.bad, and the new file holds the added realm alone.
  ASSERT_EQ(code(add_server_body(dir_.path(), realm("ember-hold"))), "ok");
  EXPECT_EQ(test::read_file(dir_.path() / "servers.json.bad"), damaged);
  auto now = load_servers_file_in(dir_.path());
  ASSERT_EQ(now.servers.size(), 1u);
  EXPECT_EQ(now.servers[0].realm_name, "ember-hold");
}

TEST_F(ServerListFile, AFailedCommitLeavesTheFolderInPlace) {
  // The rename over servers.json fails when servers.json is a folder that is not empty.
  fs::create_directories(file() / "x");
  EXPECT_EQ(save_servers_file(dir_.path(), StoredServers{}).error().text(), "CORE_SERVERS_STORE_COMMIT");
  EXPECT_TRUE(fs::is_directory(file() / "x"));
}

TEST_F(ServerListFile, UnchangedListsAreNotWritten) {
  ASSERT_EQ(code(add_server_body(dir_.path(), realm("ember-hold"))), "ok");
  // The id is generated during the add, so it has to be read back from the file.
  const auto id = load_servers_file_in(dir_.path()).servers[0].id;
  ASSERT_TRUE(select_server_body(dir_.path(), id));
  const auto before = fs::last_write_time(file());
  const std::string bytes = read();
  // Lets the clock move on, so that a needless rewrite would show as a later time stamp.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(select_server_body(dir_.path(), id));
  EXPECT_EQ(fs::last_write_time(file()), before);
  // A refused selection must leave the file as it was, too.
  EXPECT_EQ(select_server_body(dir_.path(), "nope").error().text(), "CORE_SERVERS_NOT_IN_LIST");
  EXPECT_EQ(read(), bytes);
  // Each start returns the selection to the official server, once.
  EXPECT_EQ(*migrate_servers_file_in(dir_.path()), true);
  EXPECT_EQ(load_servers_file_in(dir_.path()).selected_id, "official");
  EXPECT_EQ(*migrate_servers_file_in(dir_.path()), false);
}

TEST_F(ServerListFile, UnknownKeysAndDroppedEntriesGoAtTheNextWrite) {
  // Both entries have id a, and the first one wins. Version 3, x, y and the mixed-case address are
  // there to show what the rewrite normalises.
  write(
      R"({"version":3,"selectedId":"a","servers":[{"id":"a","kind":"local","name":"A","backendUrl":"HTTPS://A.example","x":1},{"id":"a","kind":"local","name":"dup","backendUrl":"https://b.example"}],"y":2})");
  // The selection has to change here, from a to official, since an unchanged list would not be
  // written at all.
  ASSERT_TRUE(select_server_body(dir_.path(), "official"));
  EXPECT_EQ(
      read(),
      "{\n  \"version\": 1,\n  \"selectedId\": \"official\",\n  \"servers\": [\n    {\n      \"id\": \"a\",\n"
      "      \"kind\": \"local\",\n      \"name\": \"A\",\n      \"backendUrl\": \"https://a.example\"\n    "
      "}\n  ]\n}");
}

// An add reads the list, changes it and writes it back. If two of them interleaved, the later
// write would drop the earlier entry and fewer than 8 would remain.
TEST_F(ServerListFile, ConcurrentAddsBothLand) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([this, i] {
      // Realm names must differ, as a duplicate would be refused. A failing ASSERT leaves just
      // this lambda, so the threads are still joined.
      ASSERT_EQ(code(add_server_body(dir_.path(), realm("realm-" + std::to_string(i)))), "ok");
    });
  for (auto& t : threads) t.join();
  auto list = load_servers_file_in(dir_.path());
  ASSERT_EQ(list.servers.size(), 8u);
  std::set<std::string> ids;
  for (const auto& e : list.servers) ids.insert(e.id);
  EXPECT_EQ(ids.size(), 8u);
  // A generated id is "s-" plus 12 more characters, 14 in all.
  for (const auto& id : ids) EXPECT_TRUE(id.size() == 14 && id.starts_with("s-") && is_entry_id(id)) << id;
}

TEST_F(ServerListFile, LaxViewFindsTheOfficialFolderOfOlderFiles) {
  // The search passes over the foreign id and the official entry with a null path, then takes the
  // third entry although its kind, 7, would be damage to the strict reader.
  write(
      R"({"servers":[{"id":"x","gameExePath":"/a"},{"id":"official","gameExePath":null},{"id":"official","gameExePath":"/g/exe","kind":7}]})");
  EXPECT_EQ(lax_official_game_exe_path(file()), "/g/exe");
  // An entry without an id does not count as the official one.
  write(R"({"servers":[{"gameExePath":"/a"}]})");
  EXPECT_FALSE(lax_official_game_exe_path(file()));
  write(R"({"selectedId":"official"})");
  EXPECT_FALSE(lax_official_game_exe_path(file()));
  // The view reads objects only, as the file is written: no array forms.
  for (const char* arrays : {R"([[["official","/g/exe"]]])", R"({"servers":[["official","/g/exe"]]})"}) {
    write(arrays);
    EXPECT_FALSE(lax_official_game_exe_path(file())) << arrays;
  }
}

}  // namespace
}  // namespace qlm::servers
