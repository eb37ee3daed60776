#include <gtest/gtest.h>

#include "framework/dispatcher.hpp"

namespace qlm {
namespace {

fw::CommandDecl named(std::string_view name) {
  return {name,
          fw::CommandKind::sync,
          {},
          [](fw::Call&) -> fw::CommandResult { return fw::Json(nullptr); },
          nullptr};
}

TEST(Dispatcher, MatchesNamesExactlyByteForByte) {
  // The 29- and 30-byte declarations break the length rule: they are never served.
  const std::string long29(29, 'b'), long30(30, 'c'), long31(31, 'd');
  fw::Dispatcher d({named("game_play"), named("qlmid_logout"), named("qlmid_logout_all"), named(long29),
                    named(long30), named("a_name_of_28_bytes_just_fits"), named(long31)});
  struct Case {
    std::string name;
    bool known;
  };
  const Case cases[] = {
      {"game_play", true},
      {"Game_play", false},
      {"game_play ", false},
      {"game-play", false},
      {" game_play", false},
      {"qlmid_logout", true},
      {"qlmid_logout_all", true},
      {"qlmid_logou", false},
      {"qlmid_logout_al", false},
      {"", false},
      {"game_pla", false},  // 8 bytes: below the shortest name
      {std::string(36, 'a'), false},
      {long29, false},
      {long30, false},
      {"a_name_of_28_bytes_just_fits", true},
      {long31, true},
  };
  for (const auto& c : cases) {
    const fw::CommandDecl* found = d.find(c.name);
    EXPECT_EQ(found != nullptr, c.known) << c.name;
    if (found) {
      EXPECT_EQ(found->name, c.name);
    }
  }
}

TEST(Dispatcher, ExportsDeclaredArgumentsWithoutStatesTheReplyShapeAndTheFailures) {
  struct S {};
  fw::CommandDecl decl{
      "qlmid_login",
      fw::CommandKind::async,
      {fw::text("email"), fw::text("password"), fw::opt_flag("withCaptcha"), fw::state<S>("state")},
      nullptr,
      nullptr};
  decl.reply = fw::reply::record({{"ok", fw::reply::boolean()}, fw::reply::opt("why", fw::reply::text())});
  decl.failures = {"CORE_AUTH_INVALID_CREDENTIALS", "CORE_AUTH_SESSION_TASK"};
  // A command that declares no failures exports an empty list.
  fw::CommandDecl quiet{"qlmid_logout", fw::CommandKind::sync, {}, nullptr, nullptr};
  quiet.reply = fw::reply::null();
  auto json = fw::export_command_table(std::vector<fw::CommandDecl>{decl, quiet});
  EXPECT_EQ(
      json.dump(),
      R"([{"name":"qlmid_login","kind":"async","windows":["main"],"args":[{"key":"email","type":"text","optional":false},)"
      R"({"key":"password","type":"text","optional":false},{"key":"withCaptcha","type":"flag","optional":true}],)"
      R"("reply":{"type":"record","fields":[{"key":"ok","shape":{"type":"boolean"},"optional":false},)"
      R"({"key":"why","shape":{"type":"text"},"optional":true}]},)"
      R"("fails":["CORE_AUTH_INVALID_CREDENTIALS","CORE_AUTH_SESSION_TASK"]},)"
      R"({"name":"qlmid_logout","kind":"sync","windows":["main"],"args":[],"reply":{"type":"null"},"fails":[]}])");
}

TEST(Dispatcher, NameLengthRule) {
  for (std::size_t n = 0; n <= 40; ++n) {
    const bool fits = n >= 9 && n <= 35 && n != 29 && n != 30;
    EXPECT_EQ(fw::command_name_fits(std::string(n, 'a')), fits) << n;
  }
}

}  // namespace
}  // namespace qlm
