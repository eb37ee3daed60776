// The Windows forms of the game start and of the files the launcher holds: programs created
// suspended with their attributes, jobs that end a program and all it started, pins and held
// files that nobody may change while the launcher holds them. The programs started are
// qlm_win_child_helper.exe, built beside this test.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/child_process.hpp"
#include "platform/exe_pin.hpp"
#include "platform/file_at.hpp"
#include "platform/process_facts.hpp"
#include "platform/process_job.hpp"
#include "support/links.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path helper_path() { return current_executable_path()->parent_path() / "qlm_win_child_helper.exe"; }

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::optional<std::string> wait_for_file(const fs::path& path, std::chrono::milliseconds limit = 10s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

struct Started {
  UniqueFd exe;
  StartedChild child;
};

std::expected<Started, StartFailure> start_helper(const std::string& arguments, const fs::path& folder,
                                                  bool capture = false, bool desktop = false) {
  auto exe = open_program_file(helper_path(), LastLink::refuse);
  if (!exe) return std::unexpected(StartFailure{StartFailure::Stage::create, exe.error().value()});
  const std::string line = quoted(helper_path()) + " " + arguments;
  StartRequest request;
  request.executable_fd = exe->get();
  request.command_line = line;
  request.environment = {"GAME_VAR=one two", "SystemRoot=C:\\windows"};
  request.working_folder = folder;
  request.capture_output = capture;
  request.as_desktop_start = desktop;
  if (desktop) request.mitigations = direct_start_mitigations();
  auto child = start_suspended(request);
  if (!child) return std::unexpected(child.error());
  return Started{std::move(*exe), std::move(*child)};
}

// Whether the process with that id has ended (or never was), within the limit.
bool process_gone(DWORD pid, std::chrono::milliseconds limit) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return true;
  const bool ended = WaitForSingleObject(h, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

TEST(WindowsChildProcess, NothingRunsBeforeTheResumeThenItRunsAsAsked) {
  test::TempFolder dir;
  const fs::path record = dir.path() / "record.txt";
  auto started = start_helper("\"--record=" + record.string() + "\" --exit=7", dir.path());
  ASSERT_TRUE(started) << started.error().error;
  auto& child = started->child.process;
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(record));  // created suspended: not one instruction of it has run
  ASSERT_TRUE(child.resume());
  EXPECT_EQ(child.wait(), 7u);
  const auto text = wait_for_file(record);
  ASSERT_TRUE(text);
  std::istringstream lines(*text);
  std::string command_line, folder, game_var;
  std::getline(lines, command_line);
  std::getline(lines, folder);
  std::getline(lines, game_var);
  EXPECT_NE(command_line.find("--exit=7"), std::string::npos) << command_line;
  EXPECT_EQ(fs::path(folder), dir.path());
  EXPECT_EQ(game_var, "one two");
}

// The parent process a snapshot names for `pid`, none when it is not listed.
std::optional<DWORD> parent_of(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<DWORD> parent;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

// The direct start is the desktop's own: the shell's process is the game's parent where a shell
// runs (else the launcher), and the program comes from the command line alone.
TEST(WindowsChildProcess, ADesktopStartHasTheShellAsItsParent) {
  test::TempFolder dir;
  const fs::path record = dir.path() / "record.txt";
  auto started = start_helper("\"--record=" + record.string() + "\" --sleep=300", dir.path(), false, true);
  ASSERT_TRUE(started) << started.error().error;
  DWORD shell_pid = 0;
  if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &shell_pid);
  const auto parent = parent_of(static_cast<DWORD>(started->child.process.pid()));
  ASSERT_TRUE(parent);
  EXPECT_EQ(*parent, shell_pid != 0 ? shell_pid : GetCurrentProcessId()) << "shell " << shell_pid;
  ASSERT_TRUE(started->child.process.resume());
  EXPECT_EQ(started->child.process.wait(), 0u);
  EXPECT_TRUE(wait_for_file(record));
}

TEST(WindowsChildProcess, CapturedOutputReachesTheLauncherAndAFailedStartNamesItsStage) {
  test::TempFolder dir;
  auto started = start_helper("--print=game-started", dir.path(), true);
  ASSERT_TRUE(started);
  ASSERT_NE(started->child.output_fd, kNoFile);
  UniqueFd output(started->child.output_fd);
  ASSERT_TRUE(started->child.process.resume());
  std::string seen;
  char buffer[256];
  for (;;) {
    auto n = read_native_file(output.get(), buffer, sizeof buffer);
    if (!n || *n == 0) break;  // the pipe ends with the program: the launcher kept no write end
    seen.append(buffer, *n);
  }
  EXPECT_EQ(seen, "game-started\r\n");
  EXPECT_EQ(started->child.process.wait(), 0u);

  // A folder cannot be opened as a program.
  EXPECT_EQ(open_program_file(dir.path(), LastLink::refuse).error(),
            std::make_error_code(std::errc::permission_denied));
}

TEST(WindowsProcessJob, TheJobEndsTheProgramAndWhatItStarted) {
  test::TempFolder dir;
  const fs::path pid_file = dir.path() / "grandchild.pid";
  auto started = start_helper("\"--child=" + pid_file.string() + "\" --sleep=60000", dir.path());
  ASSERT_TRUE(started);
  auto job = ProcessJob::create();
  ASSERT_TRUE(job);
  ASSERT_TRUE(job->assign(started->child.process));  // bound while suspended
  ASSERT_TRUE(started->child.process.resume());
  const auto pid_text = wait_for_file(pid_file);
  ASSERT_TRUE(pid_text);
  const DWORD grandchild = static_cast<DWORD>(std::stoul(*pid_text));
  auto active = job->active_processes();
  ASSERT_TRUE(active);
  EXPECT_EQ(*active, 2u);  // the grandchild is in the job too
  ASSERT_TRUE(job->terminate(9));
  EXPECT_EQ(started->child.process.wait(), 9u);
  EXPECT_TRUE(process_gone(grandchild, 10s));
  EXPECT_EQ(job->active_processes().value_or(99), 0u);
}

TEST(WindowsProcessJob, ClosingTheLastHandleOfTheJobEndsItsProcesses) {
  test::TempFolder dir;
  const fs::path pid_file = dir.path() / "grandchild.pid";
  auto started = start_helper("\"--child=" + pid_file.string() + "\" --sleep=60000", dir.path());
  ASSERT_TRUE(started);
  {
    auto job = ProcessJob::create();
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->assign(started->child.process));
    ASSERT_TRUE(started->child.process.resume());
    ASSERT_TRUE(wait_for_file(pid_file));
  }  // as when the launcher ends, however it ends
  const DWORD grandchild = static_cast<DWORD>(std::stoul(*wait_for_file(pid_file)));
  EXPECT_TRUE(started->child.process.ended_within(10s));
  EXPECT_TRUE(process_gone(grandchild, 10s));
}

// Nobody may write, rename or delete a file while a pin or a held file keeps it.
void expect_unchangeable(const fs::path& file) {
  HANDLE writer =
      CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  const fs::path moved = file.parent_path() / "moved";
  EXPECT_FALSE(MoveFileExW(file.c_str(), moved.c_str(), 0));
  EXPECT_FALSE(DeleteFileW(file.c_str()));
  EXPECT_TRUE(fs::exists(file));
}

void expect_changeable(const fs::path& file) {
  HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST(WindowsExePin, ThePinnedFileIsTheOneAskedForAndStaysAsItIs) {
  test::TempFolder dir;
  const fs::path exe = dir.path() / "Gravewind.exe";
  test::write_file(exe, "MZ stand-in");
  {
    auto pinned = pin_game_exe(exe);
    ASSERT_TRUE(pinned) << static_cast<int>(pinned.error().kind);
    EXPECT_EQ(normalize_path_text(pinned->final_path()), normalize_path_text(exe));
    expect_unchangeable(exe);
    const auto digest = check_pinned_game_exe(*pinned);
    ASSERT_TRUE(digest);
  }
  expect_changeable(exe);
  // A folder is refused.
  EXPECT_FALSE(pin_game_exe(dir.path()));
}

TEST(WindowsHeldFiles, AFileOpenedThroughItsFolderCannotChangeUntilReleased) {
  test::TempFolder dir;
  test::write_file(dir.path() / "checked.pak", "checked bytes");
  auto folder = open_folder(dir.path());
  ASSERT_TRUE(folder) << folder.error().message();
  {
    auto held = open_file_at(folder->get(), "checked.pak", FileOpen::read);
    ASSERT_TRUE(held);
    expect_unchangeable(dir.path() / "checked.pak");
    // The folder itself cannot go while it is open.
    const fs::path other = dir.path().parent_path() / (dir.path().filename().string() + "-moved");
    EXPECT_FALSE(MoveFileExW(dir.path().c_str(), other.c_str(), 0));
  }
  expect_changeable(dir.path() / "checked.pak");
  // A name that would reach another entry or a stream is refused before anything is opened.
  for (const char* name : {"..", "a\\b", "a/b", "checked.pak:stream"}) {
    EXPECT_EQ(open_file_at(folder->get(), name, FileOpen::read).error(),
              std::make_error_code(std::errc::invalid_argument))
        << name;
  }
}

}  // namespace
}  // namespace qlm::platform

namespace qlm::platform {
namespace {

TEST(WindowsLinks, AFolderLinkIsSeenAsALinkAndNeverOpenedAsAFolder) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "outside");
  if (!test::make_link(dir.path() / "outside", dir.path() / "linked", true))
    GTEST_SKIP() << "no folder link can be made here (Wine makes none)";
  const auto info = entry_info(dir.path() / "linked");
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->kind, EntryKind::link) << static_cast<int>(info->kind);
  auto opened = open_folder(dir.path() / "linked");
  EXPECT_FALSE(opened);
  auto folder = open_folder(dir.path());
  ASSERT_TRUE(folder);
  auto at = open_folder_at(folder->get(), "linked");
  EXPECT_FALSE(at);
  if (!at) {
    EXPECT_EQ(at.error(), std::make_error_code(std::errc::too_many_symbolic_link_levels))
        << at.error().message();
  }
}

}  // namespace
}  // namespace qlm::platform
