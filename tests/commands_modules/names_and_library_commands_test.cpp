/*
 * Tests the game name and library commands through the hosted app, checking both the reply and
 * what is left behind. Name calls end at the module fake, library calls at the account fake. The
 * library also keeps a file of new-account choices, keyed by account and game, and the tests read
 * it to see when a choice is remembered, forgotten or left alone. Adding a game with "new" asks
 * the player first, so those calls also depend on the prompt slot having rested.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>
#include <tuple>

#include "modules_app.hpp"
#include "support/file_identity.hpp"

namespace qlm::commands {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using fw::Json;
using testing::ModulesApp;

TEST(GameNameCommands, ThroughTheHost) {
  ModulesApp h;
  // Status 0 marks a failure found without an HTTP answer from the service; refusals by the
  // service, such as the 409 below, carry their own status.
  EXPECT_EQ(h.call("native_gamename_state", {{"gameId", "gravewind"}}).second,
            Json::parse(R"({"code":"MODULE_SESSION_UNAVAILABLE","status":0})"));
  h.sign_in("acc-1");
  EXPECT_EQ(h.call("native_gamename_state", {{"gameId", "gravewind"}}).second,
            Json::parse(R"({"name":null})"));
  // A taken name is a normal answer with a reason, not an error.
  h.module_fake->add_taken_name("Taken");
  EXPECT_EQ(h.call("native_gamename_availability", {{"gameId", "gravewind"}, {"name", "Taken"}}).second,
            Json::parse(R"({"available":false,"reason":"NAME_TAKEN"})"));
  auto [s, claimed] = h.call("native_gamename_claim", {{"gameId", "gravewind"}, {"name", "Ann"}});
  EXPECT_EQ(s, 200);
  EXPECT_EQ(claimed, Json::parse(R"({"name":"Ann"})"));
  EXPECT_EQ(h.module_fake->game_name(), "Ann");
  // A name can be claimed once per player and game, so even a free second name is refused.
  EXPECT_EQ(h.call("native_gamename_claim", {{"gameId", "gravewind"}, {"name", "Bob"}}).second,
            Json::parse(R"({"code":"NAME_ALREADY_SET","status":409})"));
  EXPECT_EQ(h.call("native_gamename_state", {{"gameId", "other"}}).second,
            Json::parse(R"({"code":"INVALID_ARGUMENT","status":0})"));
  // The scripted reply has no code, only a nested rule. The command supplies NAME_INVALID for the
  // 422 and lifts the rule to the top level.
  h.module_fake->script("POST", ModuleServiceFake::path("/gamename/v1/availability"),
                        FakeReply::json(422, R"({"details":{"rule":"length"}})"));
  EXPECT_EQ(h.call("native_gamename_availability", {{"gameId", "gravewind"}, {"name", "x"}}).second,
            Json::parse(R"({"code":"NAME_INVALID","status":422,"rule":"length"})"));
}

// Returns the raw text, so the tests compare the exact file; a missing file reads as an empty
// string.
std::string library_file(ModulesApp& h) {
  std::ifstream in(h.dir.path() / "library-choices.json");
  return {std::istreambuf_iterator<char>(in), {}};
}

// A rewrite, even with the same bytes, changes the record file's identity.
test::FileIdentity library_file_identity(ModulesApp& h) {
  return test::file_identity(h.dir.path() / "library-choices.json");
}

TEST(LibraryCommands, ThroughTheHost) {
  ModulesApp h;
  EXPECT_EQ(h.call("library_list").second, Json::parse(R"({"code":"CLIENT_NO_SESSION"})"));
  h.sign_in("acc-1");
  // Two entries are served and only gravewind is listed. Its fields are renamed, with game_account
  // becoming the choice.
  h.account_fake->script(
      "GET", "/v1/library",
      FakeReply::json(200,
                      R"({"items":[{"game_id":"gravewind","added_at":"2025-01-31","game_account":"new"},)"
                      R"({"game_id":"other","added_at":"2025-01-31"}]})"));
  auto [s1, list] = h.call("library_list");
  EXPECT_EQ(s1, 200);
  EXPECT_EQ(
      list,
      Json::parse(R"([{"gameId":"gravewind","addedAt":"2025-01-31","choice":"new","status":"unlinked"}])"));

  // A new game account needs the player's confirmation: a prompt not confirmed sends nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the prompt slot rests between prompts
  // This app has no prompt answers, so the question ends as not confirmed. The zero count below
  // shows that the question comes before the request.
  EXPECT_EQ(h.call("library_add", {{"gameId", "gravewind"}, {"choice", "new"}}).second,
            Json::parse(R"({"code":"CORE_GAME_NEW_ACCOUNT_DECLINED"})"));
  EXPECT_EQ(h.account_fake->count("PUT", "/v1/library/gravewind"), 0u);
  // An unknown choice is refused as input, so this call needs no pause after the prompt above.
  EXPECT_EQ(h.call("library_add", {{"gameId", "gravewind"}, {"choice", "maybe"}}).second,
            Json::parse(R"({"code":"CLIENT_INVALID_INPUT"})"));

  // A reply of "existing" forgets the account's new-account choice.
  h.library->with_choices([](game_modules::LibraryChoices& c) {
    game_modules::remember_new_account_choice(c, "acc-1", "gravewind");
    game_modules::remember_new_account_choice(c, "acc-2", "gravewind");
  });
  h.account_fake->script(
      "PUT", "/v1/library/gravewind",
      FakeReply::json(200, R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"existing"})"));
  // A null choice is accepted and asks nothing; the service's reply decides which choice is shown.
  auto [s2, added] = h.call("library_add", {{"gameId", "gravewind"}, {"choice", nullptr}});
  EXPECT_EQ(s2, 200);
  EXPECT_EQ(added,
            Json::parse(
                R"({"gameId":"gravewind","addedAt":"2025-01-31","choice":"existing","status":"unlinked"})"));
  EXPECT_EQ(library_file(h), R"({"new":["acc-2|gravewind"]})");
  // Taken after the add has rewritten the file, so any later difference must come from the
  // removals.
  const auto before_removals = library_file_identity(h);

  // The service's refusal is passed on with its code and status. The scripted 204 after it
  // succeeds, and the reply is null.
  h.account_fake->script("DELETE", "/v1/library/gravewind", FakeReply::json(404, R"({"code":"NOT_FOUND"})"));
  EXPECT_EQ(h.call("library_remove", {{"gameId", "gravewind"}}).second,
            Json::parse(R"({"code":"NOT_FOUND","status":404})"));
  h.account_fake->script("DELETE", "/v1/library/gravewind", FakeReply::json(204, ""));
  auto [s3, removed] = h.call("library_remove", {{"gameId", "gravewind"}});
  EXPECT_EQ(s3, 200);
  EXPECT_EQ(removed, nullptr);
  // acc-1 held no key: nothing written.
  EXPECT_EQ(library_file(h), R"({"new":["acc-2|gravewind"]})");
  EXPECT_EQ(library_file_identity(h), before_removals);
}

// The store panel's switch of an entry added with "existing": the player confirms Play's question,
// the game is added again with "new", and Play then asks for that new account without a second
// question.
TEST(LibraryCommands, AnExistingChoiceSwitchesToANewAccountOnceConfirmed) {
  // There is one answer only, so a second question would find none and the add would not be
  // confirmed.
  ModulesApp h(R"([{"button":"confirm"}])");
  h.sign_in("acc-1");
  h.account_fake->script(
      "PUT", "/v1/library/gravewind",
      FakeReply::json(200, R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"new"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  auto [status, entry] = h.call("library_add", {{"gameId", "gravewind"}, {"choice", "new"}});
  EXPECT_EQ(status, 200) << entry.dump();
  EXPECT_EQ(
      entry,
      Json::parse(R"({"gameId":"gravewind","addedAt":"2025-01-31","choice":"new","status":"unlinked"})"));
  // An ASSERT, because the next line indexes the first request. One request also shows that the
  // confirmed add was sent once.
  ASSERT_EQ(h.account_fake->count("PUT", "/v1/library/gravewind"), 1u);
  EXPECT_EQ(h.account_fake->requests_to("PUT", "/v1/library/gravewind")[0].body, R"({"game_account":"new"})");
  // The choice is stored under the signed-in account's key, in the same form as the keys above.
  EXPECT_EQ(library_file(h), R"({"new":["acc-1|gravewind"]})");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

// Covers a reply that arrives after its account has gone. The entry still goes back to the caller,
// but the choices file must not change, because the current account is no longer the one that
// asked.
TEST(LibraryCommands, AnAccountChangeMeanwhileLeavesTheChoicesAlone) {
  ModulesApp h;
  h.sign_in("acc-1");
  h.library->with_choices([](game_modules::LibraryChoices& c) {
    game_modules::remember_new_account_choice(c, "acc-1", "gravewind");
  });
  // A reply of "existing" would normally remove the key stored above, as the earlier test shows,
  // so a key that survives proves the account was compared.
  FakeReply slow =
      FakeReply::json(200, R"({"game_id":"gravewind","added_at":"2025-01-31","game_account":"existing"})");
  slow.delay = std::chrono::seconds(2);  // the account changes within it, even on a loaded machine
  h.account_fake->script("PUT", "/v1/library/gravewind", slow);
  // The call blocks while the reply is held back, so it runs on its own thread and leaves this one
  // free to switch accounts.
  auto pending = std::async(std::launch::async, [&] {
    return h.call("library_add", {{"gameId", "gravewind"}});
  });
  // Waits until the request has arrived, so that it was surely sent as acc-1; switching sooner
  // could make it acc-2's. The 30-second limit turns a stuck add into a failed test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (h.account_fake->count("PUT", "/v1/library/gravewind") == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(h.account_fake->count("PUT", "/v1/library/gravewind"), 1u) << "the add never reached the service";
  h.sign_in("acc-2");
  auto [status, entry] = pending.get();
  EXPECT_EQ(status, 200);
  EXPECT_EQ(entry["choice"], "existing");
  // The key of acc-1 is still there, and acc-2 has gained none.
  EXPECT_EQ(library_file(h), R"({"new":["acc-1|gravewind"]})");
}

}  // namespace
}  // namespace qlm::commands
