// Windows: each window the headless host serves opens in the system's browser as an application
// window. The "browser" is the process tests' helper program, registered for the user under the
// App Paths name of a Chromium-based browser, which writes down what it was started with.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "main/windows/app_window_presenter.hpp"
#include "support/temp_folder.hpp"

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

fw::headless::ServedWindow window_at(std::string address) {
  return {"card", "Card", 480, 640, [address] { return address; }};
}

TEST(WindowsAppWindows, EachWindowOpensAsAnAppWindowOfTheLaunchersOwnProfile) {
  test::TempFolder dir;
  const fs::path record = dir.path() / "browser.txt";
  test::EnvGuard env;
  env.set("QLM_CHILD_RECORD", record.string());
  RegisteredBrowser browser(fs::absolute(QLM_WIN_CHILD_HELPER));
  const fs::path profile = dir.path() / "browser-profile";
  auto presenter = make_app_window_presenter(profile);

  presenter->served(window_at("http://127.0.0.1:5555/?qlm_open=0123abcd"));
  const auto line = wait_for_file(record, 10s);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(" --app=http://127.0.0.1:5555/?qlm_open=0123abcd "), std::string::npos) << *line;
  EXPECT_NE(line->find("\"--user-data-dir=" + profile.string() + "\""), std::string::npos) << *line;
  EXPECT_NE(line->find("--window-size=480,640"), std::string::npos) << *line;
  EXPECT_TRUE(fs::is_directory(profile));

  // Only the host's own loopback address is ever put on a command line.
  fs::remove(record);
  presenter->served(window_at("http://127.0.0.1:5555/\" --evil"));
  presenter->served(window_at("https://example.com/"));
  EXPECT_FALSE(wait_for_file(record, 1s));
}

}  // namespace
}  // namespace qlm::main
