#include "launch/process/command_line.hpp"

#include <gtest/gtest.h>

#include "platform/child_process.hpp"

namespace qlm::launch {
namespace {

std::string line_of(std::string_view program, const std::vector<std::string>& args) {
  auto line = build_game_command_line(program, args);
  return line ? std::string(line->reveal()) : line.error().text();
}

TEST(GameCommandLine, QuotesOnlyWhatTheLineCanCarry) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, "\"/g/Game.exe\""},
      {{"-epicusername=Ana Lima"}, "\"/g/Game.exe\" -epicusername=\"Ana Lima\""},
      {{"-epicusername=Ana Lima\\"}, "GAME_ARGUMENT_INVALID"},
      {{"-epicusername=Ana\\"}, "\"/g/Game.exe\" -epicusername=Ana\\"},
      {{"-epic username=Ana"}, "GAME_ARGUMENT_INVALID"},
      {{"-name=a b=c"}, "\"/g/Game.exe\" -name=\"a b=c\""},
      {{"two words"}, "\"/g/Game.exe\" \"two words\""},
      {{"two words\\"}, "GAME_ARGUMENT_INVALID"},
      {{"-AUTH_PASSWORD="}, "\"/g/Game.exe\" -AUTH_PASSWORD="},
      {{""}, "GAME_ARGUMENT_INVALID"},
      {{"a\"b"}, "GAME_ARGUMENT_INVALID"},
      {{"tab\there"}, "GAME_ARGUMENT_INVALID"},
      {{"c1\xC2\x85"}, "GAME_ARGUMENT_INVALID"},  // U+0085 is a control character
      {{"-x=no\xC2\xA0"
        "break"},
       "\"/g/Game.exe\" -x=\"no\xC2\xA0"
       "break\""},  // U+00A0 is white space
      {{"ok", "\x7F"}, "GAME_ARGUMENT_INVALID"},
      {{"\xFF"}, "GAME_ARGUMENT_INVALID"},  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(line_of("/g/Game.exe", c.args), c.expected) << c.expected;
}

TEST(GameCommandLine, ProgramPathIsAlwaysQuotedAndChecked) {
  EXPECT_EQ(line_of("/my games/Game.exe", {"-a"}), "\"/my games/Game.exe\" -a");
  EXPECT_EQ(line_of("", {"-a"}), "GAME_ARGUMENT_INVALID");
  EXPECT_EQ(line_of("/g/\"x\".exe", {}), "GAME_ARGUMENT_INVALID");
  EXPECT_EQ(line_of("/g/\nx.exe", {}), "GAME_ARGUMENT_INVALID");
}

// What the started program receives is exactly the arguments the line was built from.
TEST(GameCommandLine, SplitGivesBackTheArguments) {
  const std::vector<std::string> args{
      "--ticket",        "qlmt_abc", "-epicusername=Ana Maria Lima", "plain\\", "a b c",
      "-AUTH_PASSWORD=", "-k=v=w"};
  auto line = build_game_command_line("/my games/qlm-start.exe", args);
  ASSERT_TRUE(line);
  auto words = platform::split_command_line(line->reveal());
  ASSERT_TRUE(words);
  std::vector<std::string> expected{"/my games/qlm-start.exe"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(*words, expected);
  EXPECT_FALSE(platform::split_command_line("\"open"));
}

}  // namespace
}  // namespace qlm::launch
