// However the launcher ends, nothing of a game job outlives it: the job object ends with the
// launcher's last handle of it, so the game, what the game started (a child that asked to leave
// the job, a grandchild whose parent ended) all go. The launcher here is a stand-in program that
// starts a job and then dies, killed or ending without its exit sequence.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include "launch/stand_in.hpp"
#include "support/build_path.hpp"

namespace qlm::launch {
namespace {

using test::StandIn;

struct Ending {
  const char* name;
  const char* then;  // the stand-in launcher's second argument
  bool killed;       // ended by TerminateProcess rather than by its own end without an exit sequence
};

// One end of a pipe that the started launcher inherits as its standard input or output.
struct Pipe {
  HANDLE ours = nullptr, theirs = nullptr;
  ~Pipe() {
    if (ours) CloseHandle(ours);
    if (theirs) CloseHandle(theirs);
  }
  bool make(bool they_read) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &inherit, 0)) return false;
    ours = they_read ? w : r;
    theirs = they_read ? r : w;
    return SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
};

TEST(LauncherEnd, NothingOfTheJobOutlivesTheLauncher) {
  for (const Ending& ending :
       {Ending{"killed", "wait", true}, Ending{"ended without its exit sequence", "exit", false}}) {
    SCOPED_TRACE(ending.name);
    StandIn game("kept-game.exe");
    game.script({"child=1", "escape=1", "orphan=1"});
    Pipe out, in;
    ASSERT_TRUE(out.make(false));
    ASSERT_TRUE(in.make(true));
    const std::wstring program = std::filesystem::absolute(test::build_path(QLM_JOB_LAUNCHER)).wstring();
    std::wstring line = L"\"" + program + L"\" \"" + game.exe().wstring() + L"\" " +
                        std::filesystem::path(ending.then).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.theirs;
    startup.hStdOutput = out.theirs;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION launcher{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &launcher));
    CloseHandle(launcher.hThread);
    CloseHandle(out.theirs);
    CloseHandle(in.theirs);
    out.theirs = in.theirs = nullptr;
    char said[16] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(out.ours, said, 9, &n, nullptr));
    EXPECT_STREQ(said, "started\r\n");  // its standard output is a text stream

    auto record = game.wait_record();
    ASSERT_TRUE(record);
    std::vector<std::int64_t> job;
    for (const char* key : {"pid", "child", "escaped", "orphan"})
      job.push_back((*record)[key].get<std::int64_t>());
    for (auto pid : job) {
      ASSERT_GT(pid, 0);
      EXPECT_TRUE(test::process_alive(pid)) << pid;
    }
    if (ending.killed) {
      EXPECT_TRUE(TerminateProcess(launcher.hProcess, 9));
    } else {
      EXPECT_TRUE(WriteFile(in.ours, "x", 1, &n, nullptr));
    }
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(launcher.hProcess, &code));
    EXPECT_EQ(code, ending.killed ? 9u : 0u);
    CloseHandle(launcher.hProcess);
    for (auto pid : job) EXPECT_TRUE(test::wait_gone(pid)) << pid;
  }
}

}  // namespace
}  // namespace qlm::launch
