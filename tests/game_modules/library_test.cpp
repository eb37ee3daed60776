/*
 * Checks the game library in two halves. The first converts wire entries and runs list, add and
 * remove through a signed-in client against scripted replies. The second covers the remembered
 * new-account choices: `LibraryState` changes them inside `with_choices` and writes them to
 * library-choices.json, and `read_library_choices` reads that file afresh, turning what it cannot
 * accept into an empty set. The last cases kill a writer in the middle of its work and put a link
 * or a damaged file in the record's place.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../qlmid/flows_harness.hpp"
#include "game_modules/library_client.hpp"
#include "game_modules/library_state.hpp"
#include "qlmid/launch_ticket.hpp"
#include "support/killable_child.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::game_modules {
namespace {

using qlmid::lookup_account_game_key;
using qlmid::testing::FlowsHarness;

std::string entries_json(const std::vector<LibraryEntry>& entries) { return *app::encode_json(entries); }

// The wire fields are the game, the date, the choice and the link. A bad date or an unknown game
// drops the whole entry, while a bad choice drops only the choice. Only an object counts as a
// link, even an empty one: `true` or a string leaves the status "unlinked".
TEST(GameLibrary, EntryConversion) {
  struct Case {
    const char* name;
    LibraryWireEntry wire;
    std::string expected;  // JSON of the entry, or "none"
  } cases[] = {
      {"date alone",
       {"gravewind", "2025-01-31", std::nullopt, std::nullopt},
       R"({"gameId":"gravewind","addedAt":"2025-01-31","status":"unlinked"})"},
      {"fractions and offset",
       {"gravewind", "2025-01-31T12:00:00.123+02:00", "new", nlohmann::ordered_json::object()},
       R"({"gameId":"gravewind","addedAt":"2025-01-31T12:00:00.123+02:00","choice":"new","status":"linked"})"},
      {"9 characters", {"gravewind", "2025-01-3", std::nullopt, std::nullopt}, "none"},
      {"41 characters", {"gravewind", std::string(41, '1'), std::nullopt, std::nullopt}, "none"},
      {"a space", {"gravewind", "2025-01-31 12:00", std::nullopt, std::nullopt}, "none"},
      {"lower-case z", {"gravewind", "2025-01-31T12:00:00z", std::nullopt, std::nullopt}, "none"},
      {"unknown game", {"othergame", "2025-01-31", std::nullopt, std::nullopt}, "none"},
      {"choice in capitals",
       {"gravewind", "2025-01-31", "NEW", true},
       R"({"gameId":"gravewind","addedAt":"2025-01-31","status":"unlinked"})"},
      {"existing, link a string",
       {"gravewind", "2025-01-31", "existing", "linked"},
       R"({"gameId":"gravewind","addedAt":"2025-01-31","choice":"existing","status":"unlinked"})"},
  };
  for (auto& c : cases) {
    auto entry = to_game_link_view(c.wire);
    EXPECT_EQ(entry ? *app::encode_json(*entry) : std::string("none"), c.expected) << c.name;
  }
}

// A single entry with an unknown game or a bad date is left out and the rest of the list stands. A
// missing `items`, a member of the wrong type or a key given twice fails the whole reply. A null
// `game_account` counts as no choice.
TEST(GameLibrary, ListFiltersAndRefuses) {
  FlowsHarness h;
  // Asked before the sign-in, so the error is about the missing session.
  EXPECT_EQ(list_library_games(*h.client).error().code, "CLIENT_NO_SESSION");
  ASSERT_TRUE(h.sign_in("acc-1"));
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"empty", R"({"items":[]})", "[]"},
      {"unknown game left out",
       R"({"items":[{"game_id":"other","added_at":"2025-01-31"},{"game_id":"gravewind","added_at":"2025-02-01","game_account":null,"link":{}}]})",
       R"([{"gameId":"gravewind","addedAt":"2025-02-01","status":"linked"}])"},
      {"bad date left out", R"({"items":[{"game_id":"gravewind","added_at":"yesterday"}]})", "[]"},
      {"no items", "{}", "CLIENT_BAD_RESPONSE"},
      {"choice a number", R"({"items":[{"game_id":"gravewind","added_at":"2025-01-31","game_account":1}]})",
       "CLIENT_BAD_RESPONSE"},
      {"key twice", R"({"items":[{"game_id":"gravewind","game_id":"gravewind","added_at":"2025-01-31"}]})",
       "CLIENT_BAD_RESPONSE"},
  };
  for (const auto& c : cases) {
    h.fake->script("GET", "/v1/library", fakes::FakeReply::json(200, c.body));
    auto list = list_library_games(*h.client);
    // The result and the error code share one string, so a row can expect either; a list starts
    // with a bracket and cannot be taken for a code.
    EXPECT_EQ(list ? entries_json(*list) : list.error().code, c.expected) << c.name;
  }
  EXPECT_TRUE(h.fake->requests_to("GET", "/v1/library")[0].header("Authorization"));
}

TEST(GameLibrary, AddAndRemove) {
  FlowsHarness h;
  ASSERT_TRUE(h.sign_in("acc-1"));
  // Game and choice are matched exactly, capitals included. An empty choice is refused, unlike no
  // choice at all, which is accepted further down.
  for (auto [game, choice] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"Gravewind", std::nullopt}, {"other", std::nullopt}, {"gravewind", "New"}, {"gravewind", ""}}) {
    EXPECT_EQ(add_library_game(*h.client, game, choice).error().code, "CLIENT_INVALID_INPUT") << game;
  }
  EXPECT_EQ(remove_library_game(*h.client, "other").error().code, "CLIENT_INVALID_INPUT");
  // Nothing was sent for any of the refused calls. The count covers the whole life of the fake, so
  // the harness's sign-in must leave no request there either.
  EXPECT_EQ(h.fake->requests().size(), 0u);

  h.fake->script(
      "PUT", "/v1/library/gravewind",
      fakes::FakeReply::json(200, R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"new"})"));
  auto added = add_library_game(*h.client, "gravewind", std::string("new"));
  ASSERT_TRUE(added) << added.error().code;
  EXPECT_EQ(added->choice, "new");
  h.fake->script("PUT", "/v1/library/gravewind",
                 fakes::FakeReply::json(200, R"({"game_id":"gravewind","added_at":"2025-01-31"})"));
  ASSERT_TRUE(add_library_game(*h.client, "gravewind", std::nullopt));
  // The requests come back in the order they were sent. Without a choice the member is left out of
  // the body, not sent as null.
  auto sent = h.fake->requests_to("PUT", "/v1/library/gravewind");
  EXPECT_EQ(sent[0].body, R"({"game_account":"new"})");
  EXPECT_EQ(sent[1].body, "{}");
  // A well-formed 200 about another game is refused: the entry has to be for the game that was
  // asked for.
  h.fake->script("PUT", "/v1/library/gravewind",
                 fakes::FakeReply::json(200, R"({"game_id":"other","added_at":"2025-01-31"})"));
  EXPECT_EQ(add_library_game(*h.client, "gravewind", std::nullopt).error().code, "CLIENT_BAD_RESPONSE");

  h.fake->script("DELETE", "/v1/library/gravewind", fakes::FakeReply::json(204, ""));
  EXPECT_TRUE(remove_library_game(*h.client, "gravewind"));
  // Removing a game the service does not have is passed on as an error with the service's own code
  // and status, not treated as done.
  h.fake->script("DELETE", "/v1/library/gravewind", fakes::FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_EQ(qlmid::serialize_account_error(remove_library_game(*h.client, "gravewind").error()).dump(),
            R"({"code":"NOT_FOUND","status":404})");
}

TEST(LibraryChoices, RememberedInTheStateFile) {
  test::TempFolder folder;
  const auto file = folder.path() / "library-choices.json";
  {
    LibraryState state(folder.path());
    // The choices are added out of order and one of them twice. The keys live in a sorted set, so
    // the file below holds each once, with acc-1 first.
    state.with_choices([](LibraryChoices& c) {
      remember_new_account_choice(c, "acc-2", "gravewind");
      remember_new_account_choice(c, "acc-1", "gravewind");
      remember_new_account_choice(c, "acc-1", "gravewind");
    });
  }
  {
    // Closed before the next write: Windows does not replace a file that is open without delete sharing.
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, R"({"new":["acc-1|gravewind","acc-2|gravewind"]})");
  }

  // A second object on the same folder finds the key only if the first one wrote it to disk.
  LibraryState reloaded(folder.path());
  EXPECT_TRUE(reloaded.with_choices(
      [](LibraryChoices& c) { return lookup_account_game_key(c.keys, "acc-1", "gravewind"); }));
  reloaded.with_choices([](LibraryChoices& c) { forget_new_account_choice(c, "acc-1", "gravewind"); });
  // `reloaded` is still alive here, so the change must be on disk by the time `with_choices`
  // returns, not when the object goes away.
  std::ifstream again(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), R"({"new":["acc-2|gravewind"]})");
}

TEST(LibraryChoices, ReadRules) {
  test::TempFolder folder;
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the next read.
  auto write = [&](const std::string& text) {
    std::ofstream(folder.path() / "library-choices.json") << text;
  };
  auto keys = [&] { return read_library_choices(folder.path()).keys; };
  // Repeated keys fold into one and an unknown member is ignored.
  write(R"({"new":["b","a","b"],"other":1})");
  EXPECT_EQ(keys(), (std::set<std::string>{"a", "b"}));
  // One entry that is not a string empties the whole set; the good key beside it is not kept.
  write(R"({"new":["a",1]})");
  EXPECT_TRUE(keys().empty());
  write(R"({"new":[],"new":[]})");
  EXPECT_TRUE(keys().empty());
  write("{}");
  EXPECT_TRUE(keys().empty());
  nlohmann::json many = {{"new", nlohmann::json::array()}};
  // Written from k300 down to k1, so the first 256 are k300 to k45. In sorted order k1 would come
  // first, so its absence shows that the cut follows the file.
  for (int i = 300; i > 0; --i) many["new"].push_back("k" + std::to_string(i));
  write(many.dump());
  EXPECT_EQ(keys().size(), 256u);
  EXPECT_FALSE(keys().contains("k1"));  // beyond the first 256 in file order
  // Valid JSON with a good key, but the padding alone fills 65,536 bytes, so the size is what
  // refuses it.
  write(R"({"new":["a"],"pad":")" + std::string(65'536, 'x') + R"("})");
  EXPECT_TRUE(keys().empty());
  EXPECT_TRUE(read_library_choices(std::nullopt).keys.empty());

  // A full set takes no new key.
  LibraryChoices full = read_library_choices(std::nullopt);
  // The set is filled directly, past the function under test, to bring it exactly to the limit.
  // The new choice is then dropped without an error, and no older key makes room for it.
  for (int i = 0; i < 256; ++i) full.keys.insert("k" + std::to_string(i));
  remember_new_account_choice(full, "acc", "gravewind");
  EXPECT_FALSE(full.keys.contains("acc|gravewind"));
}

}  // namespace
}  // namespace qlm::game_modules

namespace qlm::game_modules {
namespace {

// A writer killed at a random moment leaves the old set or the new one on disk, never an empty
// or damaged one: the rewrite goes to a temporary file that is renamed over the record.
TEST(LibraryChoices, AWriterKilledMidWriteLeavesTheOldOrTheNewSet) {
  test::TempFolder folder;
  {
    // The first key is on disk before any writer runs, so the old set and the new one must both
    // hold it, and each round can look for that one key.
    LibraryState state(folder.path());
    state.with_choices([](LibraryChoices& c) { remember_new_account_choice(c, "acc-a", "gravewind"); });
  }
  for (int round = 0; round < 20; ++round) {
    test::KillableChild child(QLM_LIBRARY_WRITER_CHILD, {folder.path().string()});
    ASSERT_TRUE(child.started()) << "round " << round << ": " << child.start_failure();
    char byte = 0;
    (void)child.read_byte(byte);  // its writes have begun (or it has ended)
    child.close_output();
    // The pause runs from 5 to 44 ms. As 7 and 40 share no factor, all 20 rounds differ: round 1
    // waits 12 ms, round 6 waits 5 + 42 % 40 = 7 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + (round * 7) % 40));
    child.kill();
    (void)child.wait();
    // Read only after the child has ended, so nothing changes the file meanwhile. A damaged file
    // reads as no keys, so a torn write would show up as the missing first key.
    const auto keys = read_library_choices(folder.path()).keys;
    EXPECT_TRUE(keys.contains("acc-a|gravewind")) << "round " << round << ": " << keys.size() << " keys";
  }
}

TEST(LibraryChoices, ALinkOrADamagedFileReadsAsEmptyAndIsReplacedWhole) {
  test::TempFolder folder;
  const auto file = folder.path() / "library-choices.json";
  const auto elsewhere = folder.path() / "elsewhere.json";
  std::ofstream(elsewhere) << R"({"new":["acc-1|gravewind"]})";
  QLM_PLANT_LINK(elsewhere, file, false);
  // The link leads to a valid record, so the empty result comes from the link and not from the
  // content.
  EXPECT_TRUE(read_library_choices(folder.path()).keys.empty());
  LibraryState state(folder.path());
  state.with_choices([](LibraryChoices& c) { remember_new_account_choice(c, "acc-2", "gravewind"); });
  // The link itself was replaced; what it pointed at is untouched.
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  std::ifstream target(elsewhere);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(target)), {}), R"({"new":["acc-1|gravewind"]})");
  // Only the new key is there: the set behind the link was not merged into the rewritten file.
  EXPECT_EQ(read_library_choices(folder.path()).keys, (std::set<std::string>{"acc-2|gravewind"}));

  // Cut off inside a string, as an interrupted write in place would leave it.
  std::ofstream(file, std::ios::trunc) << R"({"new":["acc-3|grav)";
  EXPECT_TRUE(read_library_choices(folder.path()).keys.empty());
  const std::string record = R"({"new":["acc-4|gravewind"]})";
  // The spaces in front are valid JSON whitespace and bring the file to exactly 65,536 bytes, the
  // largest size that is read; the one space appended afterwards puts it over.
  std::ofstream(file, std::ios::trunc) << std::string(65'536 - record.size(), ' ') << record;
  EXPECT_EQ(std::filesystem::file_size(file), 65'536u);
  EXPECT_EQ(read_library_choices(folder.path()).keys.size(), 1u);
  std::ofstream(file, std::ios::app) << " ";
  EXPECT_TRUE(read_library_choices(folder.path()).keys.empty());
}

}  // namespace
}  // namespace qlm::game_modules
