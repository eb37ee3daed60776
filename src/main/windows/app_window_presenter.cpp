#include "main/windows/app_window_presenter.hpp"

#include <windows.h>

#include <array>
#include <atomic>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "framework/random_token.hpp"
#include "platform/system_opener.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::main {
namespace {

// The browser's program as the App Paths key names it (the user's own key first).
std::optional<std::wstring> app_path(const wchar_t* program) {
  const std::wstring key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) continue;
    std::wstring path(value);
    if (path.size() > 1 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return path;
  }
  return std::nullopt;
}

std::optional<std::wstring> chromium_browser() {
  for (const wchar_t* program : {L"msedge.exe", L"chrome.exe", L"brave.exe"})
    if (auto path = app_path(program)) return path;
  return std::nullopt;
}

// The host's own loopback address is all it is ever given; anything else is not put on a
// command line.
bool plain_loopback_address(const std::string& address) {
  if (!address.starts_with("http://127.0.0.1:")) return false;
  for (char c : address) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view(":/?=&._-%").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// The browser process started for a window, none when it could not be started.
HANDLE start_app_window(const std::wstring& browser, const std::string& address, const std::filesystem::path& profile,
                        int width, int height) {
  std::wstring line = L"\"" + browser + L"\" --app=" + platform::utf8_path(address).native() + L" \"--user-data-dir=" +
                      profile.native() + L"\" --no-first-run --no-default-browser-check";
  if (width > 0 && height > 0) line += L" --window-size=" + std::to_wstring(width) + L"," + std::to_wstring(height);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                      &startup, &created) &&
      !CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
    return nullptr;
  }
  CloseHandle(created.hThread);
  return created.hProcess;
}

// A visible, unowned top-level window of the process `pid`, none while it has none.
HWND top_level_window_of(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found = nullptr;
  } search{pid};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner_pid = 0;
        GetWindowThreadProcessId(window, &owner_pid);
        if (owner_pid != s->pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The main window on screen: the first top-level window of the browser process started for it.
// A browser that handed the address to one of its processes already running and ended has no
// window of its own: then there is none to reach.
class MainWindowFinder {
 public:
  // Each start of the main window looks afresh.
  void watch(HANDLE process) {
    auto found = std::make_shared<std::atomic<HWND>>(nullptr);
    {
      std::lock_guard lock(mutex_);
      found_ = found;
    }
    std::thread([found, process] {
      const DWORD pid = GetProcessId(process);
      for (int i = 0; i < 600; ++i) {
        if (HWND window = top_level_window_of(pid)) {
          found->store(window);
          break;
        }
        if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) break;
      }
      CloseHandle(process);
    }).detach();
  }
  HWND window() const {
    std::lock_guard lock(mutex_);
    HWND window = found_ ? found_->load() : nullptr;
    return window && IsWindow(window) ? window : nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<std::atomic<HWND>> found_;
};

class AppWindowPresenter final : public fw::headless::WindowPresenter {
 public:
  explicit AppWindowPresenter(std::optional<std::filesystem::path> profile) : profile_(std::move(profile)) {}

  void served(const fw::headless::ServedWindow& window) override {
    const std::string address = window.address();
    if (!plain_loopback_address(address)) return;
    if (profile_) {
      if (const auto browser = chromium_browser()) {
        // The card window gets a profile of its own, new and used once: nothing of the payment
        // provider's pages stays in the launcher's profile, nor reaches the next card window.
        const bool card = window.label == "card";
        const auto profile = card ? card_profiles() / fw::random_token_hex().substr(0, 16) : *profile_;
        std::error_code ec;
        if (card) std::filesystem::remove_all(card_profiles(), ec);
        ec.clear();
        std::filesystem::create_directories(profile, ec);
        if (HANDLE started = ec ? nullptr : start_app_window(*browser, address, profile, window.width, window.height)) {
          if (window.label == "main") {
            main_window_.watch(started);
          } else {
            CloseHandle(started);
          }
          return;
        }
      }
    }
    if (auto opened = platform::start_system_handler(address); !opened)
      std::cerr << "[launcher] the " << window.label << " window could not be opened: " << opened.error() << "\n";
  }

  // A window whose listener is gone closes itself in the browser.
  void gone(const std::string&) override {}

  void set_minimized(const std::string& label, bool minimized) override {
    if (label != "main") return;
    if (HWND window = main_window_.window()) {
      if (minimized) {
        ShowWindow(window, SW_MINIMIZE);
      } else if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
      }
    }
  }

  void bring_to_front(const std::string& label) override {
    if (label != "main") return;
    HWND window = main_window_.window();
    if (!window) return;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // Granted when the player's second start allowed this launcher the foreground.
    SetForegroundWindow(window);
  }

 private:
  // Beside the launcher's profile; what an earlier card window left is removed before the next.
  std::filesystem::path card_profiles() const { return profile_->parent_path() / "card-profiles"; }

  std::optional<std::filesystem::path> profile_;
  MainWindowFinder main_window_;
};

}  // namespace

std::shared_ptr<fw::headless::WindowPresenter> make_app_window_presenter(std::optional<std::filesystem::path> profile) {
  return std::make_shared<AppWindowPresenter>(std::move(profile));
}

}  // namespace qlm::main
