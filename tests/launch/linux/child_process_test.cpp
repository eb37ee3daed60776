#include "platform/child_process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>

#include "launch/stand_in.hpp"
#include "support/process_state.hpp"

namespace qlm::platform {
namespace {

using test::StandIn;

StartRequest request_for(const StandIn& game, int fd, std::string_view line) {
  StartRequest r;
  r.executable_fd = fd;
  r.command_line = line;
  r.environment = {"PATH=/usr/bin", "GAME_VAR=one two"};
  r.working_folder = game.folder();
  return r;
}

bool no_children_left() { return test::no_children_left(); }

TEST(ChildProcess, NothingOfTheProgramRunsBeforeTheResume) {
  StandIn game;
  game.script({"exit_code=7"}, false);
  const int fd = static_cast<int>(game.open_exe().release());
  const std::string line = "\"" + game.exe().string() + "\" --ticket \"a b\" -x=\"c d\"";
  auto started = start_suspended(request_for(game, fd, line));
  ::close(fd);
  ASSERT_TRUE(started);
  auto& child = started->process;
  // Gives a program that was wrongly let run the time to write its record, without which the next
  // check would pass too easily.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(game.record_path()));  // stopped before the program began
  EXPECT_EQ(::getpgid(child.pid()), child.pid());             // in a group of its own
  ASSERT_TRUE(child.resume());
  EXPECT_EQ(child.wait(), 7u);
  auto record = game.wait_record();
  ASSERT_TRUE(record);
  // Quotes group words and are then dropped, in the middle of an argument too: -x="c d" arrives as
  // the single argument -x=c d.
  EXPECT_EQ((*record)["argv"], nlohmann::json({game.exe().string(), "--ticket", "a b", "-x=c d"}));
  // The environment is exactly the request's two entries; nothing of the test's own is added.
  EXPECT_EQ((*record)["env"], nlohmann::json({"PATH=/usr/bin", "GAME_VAR=one two"}));
  EXPECT_EQ((*record)["cwd"], game.folder().string());
  // Only the three standard descriptors: nothing of the launcher is inherited.
  EXPECT_EQ((*record)["fds"], nlohmann::json({"0", "1", "2"}));
}

TEST(ChildProcess, CapturesStandardOutputWhenAsked) {
  StandIn game;
  game.script({"print=first", "print=game-started\\r"}, false);
  const int fd = static_cast<int>(game.open_exe().release());
  const std::string line = "\"" + game.exe().string() + "\"";
  auto request = request_for(game, fd, line);
  request.capture_output = true;
  auto started = start_suspended(request);
  ::close(fd);
  ASSERT_TRUE(started);
  ASSERT_GE(started->output_fd, 0);
  ASSERT_TRUE(started->process.resume());
  std::string out;
  char buf[256];
  // Reads until end of file, which comes only when the last write end is closed; a write end left
  // open in this process would make the loop hang.
  for (ssize_t n; (n = ::read(started->output_fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(started->output_fd);
  EXPECT_EQ(out, "first\ngame-started\r\n");
  EXPECT_EQ(started->process.wait(), 0u);
}

// The file opened is the file that runs, whatever the name points at by the time of the start.
TEST(ChildProcess, RunsTheOpenedFileEvenWhenItsNameWasSwapped) {
  StandIn game;
  game.script({}, false);
  const int fd = static_cast<int>(game.open_exe().release());
  const auto moved = game.temp() / "original.exe";
  std::filesystem::rename(game.exe(), moved);
  test::write_file(game.exe(), "#!/bin/sh\necho swapped > " + (game.temp() / "swapped").string() + "\n");
  std::filesystem::permissions(game.exe(), std::filesystem::perms::owner_all);
  test::write_file(std::filesystem::path(moved.string() + ".script"),
                   "record=" + game.record_path().string() + "\n");
  const std::string line = "\"" + game.exe().string() + "\"";
  auto started = start_suspended(request_for(game, fd, line));
  ::close(fd);
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->process.resume());
  EXPECT_EQ(started->process.wait(), 0u);
  auto record = game.wait_record();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["exe"], moved.string());
  EXPECT_FALSE(std::filesystem::exists(game.temp() / "swapped"));
}

TEST(ChildProcess, AMitigationThatCannotBeAppliedStopsTheStart) {
  StandIn game;
  game.script({}, false);
  const int fd = static_cast<int>(game.open_exe().release());
  const std::string line = "\"" + game.exe().string() + "\"";
  auto request = request_for(game, fd, line);
  request.mitigations.push_back(Mitigation{0x7fff0001, 1});
  auto started = start_suspended(request);
  ::close(fd);
  ASSERT_FALSE(started);
  // A mitigation that is refused fails the whole start instead of being dropped, and the child is
  // already reaped when the error comes back.
  EXPECT_EQ(started.error().stage, StartFailure::Stage::attributes);
  EXPECT_EQ(started.error().error, EINVAL);
  EXPECT_TRUE(no_children_left());
  EXPECT_FALSE(std::filesystem::exists(game.record_path()));
}

TEST(ChildProcess, AFileThatCannotBeExecutedFailsAtTheResume) {
  StandIn game;
  const auto text = game.temp() / "notes.txt";
  test::write_file(text, "not a program");
  const int fd = ::open(text.c_str(), O_RDONLY | O_CLOEXEC);
  const std::string line = "\"" + text.string() + "\"";
  auto started = start_suspended(request_for(game, fd, line));
  ::close(fd);
  // The start succeeds because the file is not executed until the resume, which has to carry the
  // failure back. The error is EACCES, not ENOEXEC, since the missing execute permission is met
  // before the contents are looked at.
  ASSERT_TRUE(started);
  auto resumed = started->process.resume();
  ASSERT_FALSE(resumed);
  EXPECT_TRUE(resumed.error().exec_failed);
  EXPECT_EQ(resumed.error().error, EACCES);
  EXPECT_TRUE(no_children_left());
}

TEST(ChildProcess, EndedByTheLauncherAnswersTheCodeItWasEndedWith) {
  StandIn game;
  game.script({});
  const int fd = static_cast<int>(game.open_exe().release());
  const std::string line = "\"" + game.exe().string() + "\"";
  auto started = start_suspended(request_for(game, fd, line));
  ::close(fd);
  ASSERT_TRUE(started);
  auto& child = started->process;
  // A suspended child can be ended without ever running.
  ASSERT_TRUE(child.terminate(57857));
  // An exit status holds only eight bits, and 57857 would shrink to 1 (226 * 256 + 1), so the full
  // code must be kept on the launcher's side by terminate.
  EXPECT_EQ(child.wait(), 57857u);
  EXPECT_FALSE(std::filesystem::exists(game.record_path()));
}

TEST(ChildProcess, WaitForAnswersOnlyOnceTheProgramEnded) {
  StandIn game;
  game.script({"exit_code=3"});
  const int fd = static_cast<int>(game.open_exe().release());
  const std::string line = "\"" + game.exe().string() + "\"";
  auto started = start_suspended(request_for(game, fd, line));
  ::close(fd);
  ASSERT_TRUE(started);
  auto& child = started->process;
  ASSERT_TRUE(child.resume());
  // No answer within the limit means still running; a limit of 0 just polls.
  EXPECT_FALSE(child.wait_for(std::chrono::milliseconds(100)));
  EXPECT_FALSE(child.ended_within(std::chrono::milliseconds(0)));
  game.release();
  EXPECT_TRUE(child.ended_within(std::chrono::seconds(10)));
  // Learning that the child ended does not use up its code: it can still be asked for afterwards.
  EXPECT_EQ(child.wait_for(std::chrono::seconds(10)), 3u);
}

}  // namespace
}  // namespace qlm::platform
