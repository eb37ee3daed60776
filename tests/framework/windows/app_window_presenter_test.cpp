// Windows: each window the headless host serves opens in the system's browser as an application
// window. The "browser" is the process tests' helper program, registered for the user under the
// App Paths name of a Chromium-based browser, which writes down what it was started with.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "main/windows/app_window_presenter.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr wchar_t kEdgeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

std::optional<std::string> wait_for_file(const fs::path& path, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (std::ifstream in(path, std::ios::binary); in) {
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

struct RegisteredBrowser {
  explicit RegisteredBrowser(const fs::path& program) {
    const std::wstring value = program.native();
    RegSetKeyValueW(HKEY_CURRENT_USER, kEdgeKey, nullptr, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ~RegisteredBrowser() { RegDeleteTreeW(HKEY_CURRENT_USER, kEdgeKey); }
};

fw::headless::ServedWindow window_at(std::string address, std::string label = "confirm") {
  return {label, "Window", 480, 640, [address] { return address; }};
}

TEST(WindowsAppWindows, EachWindowOpensAsAnAppWindowOfTheLaunchersOwnProfile) {
  test::TempFolder dir;
  const fs::path record = dir.path() / "browser.txt";
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", record.string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  const fs::path profile = dir.path() / "browser-profile";
  auto presenter = make_app_window_presenter(profile);

  presenter->served(window_at("http://127.0.0.1:5555/?qlm_open=0123abcd"));
  const auto line = wait_for_file(record, 10s);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(" --app=http://127.0.0.1:5555/?qlm_open=0123abcd "), std::string::npos) << *line;
  EXPECT_NE(line->find("\"--user-data-dir=" + profile.string() + "\""), std::string::npos) << *line;
  EXPECT_NE(line->find("--window-size=480,640"), std::string::npos) << *line;
  EXPECT_TRUE(fs::is_directory(profile));

  // A card window opens in the profile folder its declaration names (the core's, which it
  // removes after the window and sweeps at start), never in one of the presenter's own.
  for (const char* name : {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"}) {
    fs::remove(record);
    auto card = window_at("http://127.0.0.1:5555/?qlm_open=cafe", "card");
    card.data_folder = dir.path() / "local" / "card-webview" / name;
    presenter->served(card);
    const auto line = wait_for_file(record, 10s);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("\"--user-data-dir=" + card.data_folder->string() + "\""), std::string::npos)
        << *line;
    EXPECT_TRUE(fs::is_directory(*card.data_folder));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "card-profiles"));

  // Only the host's own loopback address is ever put on a command line.
  fs::remove(record);
  presenter->served(window_at("http://127.0.0.1:5555/\" --evil"));
  presenter->served(window_at("https://example.com/"));
  EXPECT_FALSE(wait_for_file(record, 1s));
}

// The main window on screen is the first top-level window of the browser process the presenter
// started: the game's hand-over minimises it, a second start's hand-over restores and raises it.
TEST(WindowsAppWindows, TheMainWindowIsBroughtBackToTheFront) {
  test::TempFolder dir;
  const fs::path shown = dir.path() / "windows.txt";
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", (dir.path() / "browser.txt").string());
  env.set("QLM_CHILD_WINDOW", "QlmAppWindow:640x480");
  env.set("QLM_CHILD_WINDOWS", shown.string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile");

  presenter->served(
      {"main", "QUILLMOR", 800, 600, [] { return std::string("http://127.0.0.1:5555/?qlm_open=aa11"); }});
  const auto record = wait_for_file(shown, 10s);
  ASSERT_TRUE(record);
  HWND window = reinterpret_cast<HWND>(std::stoull(*record));
  ASSERT_TRUE(IsWindow(window));
  // The finder has seen it once the window stands; asking before that reaches nothing.
  std::this_thread::sleep_for(500ms);

  // The game's hand-over minimises it, and a request to unminimise brings it back.
  presenter->set_minimized("main", true);
  EXPECT_TRUE(IsIconic(window));
  presenter->set_minimized("main", false);
  EXPECT_FALSE(IsIconic(window));

  // The player minimised it and went to another window.
  ShowWindow(window, SW_MINIMIZE);
  HWND other = CreateWindowExW(0, L"STATIC", L"QLM other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(IsIconic(window));

  presenter->bring_to_front("card");  // only the main window is brought back
  EXPECT_TRUE(IsIconic(window));
  presenter->bring_to_front("main");
  bool in_front = false;
  for (auto until = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < until && !in_front;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    in_front = !IsIconic(window) && GetForegroundWindow() == window;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(in_front);
  PostMessageW(window, WM_CLOSE, 0, 0);
  DestroyWindow(other);
}

// Handles the helper wrote to `shown`, one a line, once `count` are there.
std::vector<HWND> wait_for_windows(const fs::path& shown, std::size_t count,
                                   std::chrono::milliseconds limit) {
  std::vector<HWND> out;
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    out.clear();
    if (std::ifstream in(shown); in) {
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(reinterpret_cast<HWND>(std::stoull(line)));
    }
    if (out.size() >= count) return out;
    std::this_thread::sleep_for(20ms);
  }
  return out;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Closing the app window is closing the main window; a second start then opens a new one; the
// page's Maximize reaches the window on screen.
TEST(WindowsAppWindows, ClosingTheAppWindowClosesTheMainWindowAndASecondStartOpensANewOne) {
  test::TempFolder dir;
  const fs::path shown = dir.path() / "windows.txt";
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", (dir.path() / "browser.txt").string());
  env.set("QLM_CHILD_WINDOW", "QlmAppWindow:640x480");
  env.set("QLM_CHILD_WINDOWS", shown.string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile");
  std::atomic<int> closed{0}, addresses{0};
  presenter->served({"main", "QUILLMOR", 800, 600,
                     [&] {
                       ++addresses;
                       return std::string("http://127.0.0.1:5555/?qlm_open=bb22");
                     },
                     [&] { ++closed; }});
  auto windows = wait_for_windows(shown, 1, 10s);
  ASSERT_EQ(windows.size(), 1u);
  std::this_thread::sleep_for(500ms);  // the finder has seen it

  presenter->set_maximized("main", true);
  EXPECT_TRUE(wait_until([&] { return IsZoomed(windows[0]) != 0; }, 5s));
  presenter->set_maximized("main", false);
  EXPECT_TRUE(wait_until([&] { return IsZoomed(windows[0]) == 0; }, 5s));
  EXPECT_EQ(closed.load(), 0);

  PostMessageW(windows[0], WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_until([&] { return closed.load() == 1; }, 10s)) << "the close was not seen";

  // The launcher stayed (a game ran, say) and is started again: a new app window, at a fresh
  // one-time address.
  presenter->bring_to_front("main");
  windows = wait_for_windows(shown, 2, 10s);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(addresses.load(), 2);
  std::this_thread::sleep_for(500ms);  // the finder has seen the new one
  PostMessageW(windows[1], WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_until([&] { return closed.load() == 2; }, 10s));
}

// A browser that handed the address to a process of its own already running ends at once,
// without a window: that is no close of the main window.
TEST(WindowsAppWindows, ABrowserThatEndsWithoutAWindowClosesNothing) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", (dir.path() / "browser.txt").string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile");
  std::atomic<int> closed{0};
  presenter->served({"main", "QUILLMOR", 800, 600,
                     [] { return std::string("http://127.0.0.1:5555/?qlm_open=cc33"); }, [&] { ++closed; }});
  ASSERT_TRUE(wait_for_file(dir.path() / "browser.txt", 10s));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(closed.load(), 0);
}

// The main page's end in the app window the launcher started is the main window closing, even
// where no window of the browser can be found (it kept running, or is not a Windows program); a
// reload that connects again within the grace is no close, nor is the end of a page the launcher
// opened no app window for.
TEST(WindowsAppWindows, TheMainPagesEndClosesTheMainWindowButAReloadDoesNot) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", (dir.path() / "browser.txt").string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile", 300ms);
  std::atomic<int> closed{0};
  fw::headless::ServedWindow main{"main",
                                  "QUILLMOR",
                                  800,
                                  600,
                                  [] { return std::string("http://127.0.0.1:5555/?qlm_open=cc33"); },
                                  [&] { ++closed; }};
  presenter->served(main);
  ASSERT_TRUE(wait_for_file(dir.path() / "browser.txt", 10s));

  // A reload: the page goes and comes back within the grace.
  presenter->page_connected("main", true);
  presenter->page_connected("main", false);
  presenter->page_connected("main", true);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(closed.load(), 0);
  // Another window's page is not the main one.
  presenter->page_connected("confirm", false);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(closed.load(), 0);

  presenter->page_connected("main", false);
  EXPECT_TRUE(wait_until([&] { return closed.load() == 1; }, 10s)) << "the page's end was not seen";
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(closed.load(), 1);

  // A main window the launcher opened no app window for: its page's end is not ours to judge.
  auto plain = make_app_window_presenter(dir.path() / "browser-profile", 300ms);
  main.address = [] { return std::string("http://localhost:5555/"); };
  plain->served(main);
  plain->page_connected("main", true);
  plain->page_connected("main", false);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(closed.load(), 1);
}

// A second start while the closed page's grace runs keeps the launcher: the close is called off
// and a new app window opens at a fresh address; that window's page ending closes as before.
TEST(WindowsAppWindows, ASecondStartDuringTheClosedPagesGraceKeepsTheLauncherAndOpensTheWindow) {
  test::TempFolder dir;
  test::EnvGuard env;
  const fs::path record = dir.path() / "browser.txt";
  env.set("QLM_CHILD_RECORD", record.string());
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile", 1500ms);
  std::atomic<int> closed{0}, addresses{0};
  presenter->served({"main", "QUILLMOR", 800, 600,
                     [&] {
                       ++addresses;
                       return std::string("http://127.0.0.1:5555/?qlm_open=dd44");
                     },
                     [&] { ++closed; }});
  ASSERT_TRUE(wait_for_file(record, 10s));
  presenter->page_connected("main", true);
  presenter->page_connected("main", false);
  fs::remove(record);
  presenter->bring_to_front("main");
  EXPECT_TRUE(wait_for_file(record, 10s)) << "no new app window was opened";
  EXPECT_EQ(addresses.load(), 2);
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(closed.load(), 0) << "the second start did not call the close off";

  // The new window's page comes and goes: that is a close again.
  presenter->page_connected("main", true);
  presenter->page_connected("main", false);
  EXPECT_TRUE(wait_until([&] { return closed.load() == 1; }, 10s)) << "the page's end was not seen";
}

// A second start that finds no window to raise (the browser runs, its window is not found) while
// the main page still counts as shown: the page had closed and its end is seen just after. The
// player asked for the window, so a new one opens at once and the launcher does not close; a
// page's end long after such an ask is a close again.
TEST(WindowsAppWindows, APageEndSeenJustAfterASecondStartOpensTheWindowAgain) {
  test::TempFolder dir;
  test::EnvGuard env;
  const fs::path record = dir.path() / "browser.txt";
  env.set("QLM_CHILD_RECORD", record.string());
  env.set("QLM_CHILD_LINGER", "20000");
  RegisteredBrowser browser(fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)));
  auto presenter = make_app_window_presenter(dir.path() / "browser-profile", 300ms);
  std::atomic<int> closed{0}, addresses{0};
  presenter->served({"main", "QUILLMOR", 800, 600,
                     [&] {
                       ++addresses;
                       return std::string("http://127.0.0.1:5555/?qlm_open=ee55");
                     },
                     [&] { ++closed; }});
  ASSERT_TRUE(wait_for_file(record, 10s));
  presenter->page_connected("main", true);
  fs::remove(record);
  presenter->bring_to_front("main");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(addresses.load(), 1) << "a window was opened while its page was shown";
  presenter->page_connected("main", false);
  EXPECT_TRUE(wait_for_file(record, 10s)) << "no new app window was opened";
  EXPECT_EQ(addresses.load(), 2);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(closed.load(), 0) << "the page's end closed the launcher the player had just asked for";

  // The ask is spent: the new window's page coming and going is a close.
  presenter->page_connected("main", true);
  presenter->page_connected("main", false);
  EXPECT_TRUE(wait_until([&] { return closed.load() == 1; }, 10s)) << "the page's end was not seen";
}

}  // namespace
}  // namespace qlm::main
