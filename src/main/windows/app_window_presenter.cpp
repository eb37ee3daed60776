#include "main/windows/app_window_presenter.hpp"

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/log_writer.hpp"
#include "platform/named_thread.hpp"
#include "platform/system_opener.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::main {
namespace {

// The browser's program as the App Paths key names it (the user's own key first).
std::optional<std::wstring> app_path(const wchar_t* program) {
  const std::wstring key =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
      continue;
    std::wstring path(value);
    if (path.size() > 1 && path.front() == L'"' && path.back() == L'"')
      path = path.substr(1, path.size() - 2);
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
HANDLE start_app_window(const std::wstring& browser, const std::string& address,
                        const std::filesystem::path& profile, int width, int height) {
  std::wstring line = L"\"" + browser + L"\" --app=" + platform::utf8_path(address).native() +
                      L" \"--user-data-dir=" + profile.native() +
                      L"\" --no-first-run --no-default-browser-check";
  if (width > 0 && height > 0)
    line += L" --window-size=" + std::to_wstring(width) + L"," + std::to_wstring(height);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_BREAKAWAY_FROM_JOB,
                      nullptr, nullptr, &startup, &created) &&
      !CreateProcessW(browser.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &created)) {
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

// The main window on screen: the first top-level window of the browser process started for it,
// watched until it is gone. A browser that handed the address to one of its processes already
// running and ended has no window of its own: then there is none to reach, and its end is no
// close.
class MainWindowFinder {
 public:
  // Each start of the main window looks afresh; `closed` runs once when the window that showed
  // (or its process) is gone.
  void watch(HANDLE process, std::function<void()> closed) {
    auto watched = std::make_shared<Watched>();
    {
      std::lock_guard lock(mutex_);
      if (watched_) watched_->replaced.store(true);
      watched_ = watched;
    }
    const bool started =
        platform::spawn_named_thread("app-window", [watched, process, closed = std::move(closed)] {
          const DWORD pid = GetProcessId(process);
          HWND window = nullptr;
          for (int i = 0; i < 600 && !window; ++i) {
            window = top_level_window_of(pid);
            if (window) watched->window.store(window);
            if (!window && WaitForSingleObject(process, 100) == WAIT_OBJECT_0) break;
          }
          if (window) {
            // The player closes the app window (or ends its browser): the main window is closed.
            while (IsWindow(window) && WaitForSingleObject(process, 250) == WAIT_TIMEOUT) {
            }
            watched->ended.store(true);
            if (!watched->replaced.load() && closed) closed();
          } else {
            watched->ended.store(WaitForSingleObject(process, 0) == WAIT_OBJECT_0);
          }
          CloseHandle(process);
        });
    if (!started) CloseHandle(process);
  }
  HWND window() const {
    std::lock_guard lock(mutex_);
    HWND window = watched_ ? watched_->window.load() : nullptr;
    return window && IsWindow(window) ? window : nullptr;
  }
  // A window showed and is gone, or its process ended without one: nothing on screen is ours.
  bool gone() const {
    std::lock_guard lock(mutex_);
    return watched_ && watched_->ended.load();
  }

 private:
  struct Watched {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> ended{false};
    std::atomic<bool> replaced{false};
  };
  mutable std::mutex mutex_;
  std::shared_ptr<Watched> watched_;
};

class AppWindowPresenter final : public fw::headless::WindowPresenter,
                                 public std::enable_shared_from_this<AppWindowPresenter> {
 public:
  AppWindowPresenter(std::optional<std::filesystem::path> profile, std::chrono::milliseconds page_grace)
      : profile_(std::move(profile)), page_grace_(page_grace) {}

  void served(const fw::headless::ServedWindow& window) override {
    if (window.label == "main") {
      std::lock_guard lock(mutex_);
      main_ = window;
      main_opened_ = false;
      close_pending_ = false;
      front_asked_.reset();
      ++page_generation_;
    }
    const std::string address = window.address();
    if (!plain_loopback_address(address)) return;
    if (open_app_window(window, address)) return;
    if (auto opened = platform::start_system_handler(address); !opened)
      app::append_launcher_log("the " + window.label + " window could not be opened: " + opened.error());
  }

  // A window whose listener is gone closes itself in the browser.
  void gone(const std::string& label) override {
    if (label != "main") return;
    std::lock_guard lock(mutex_);
    main_.reset();
  }

  // The main page's end in an app window the launcher started is the main window closing, as its
  // close box would be: the browser may keep running (a tab of a browser already open, or a
  // window this build cannot find). A reload connects again within the grace.
  void page_connected(const std::string& label, bool connected) override {
    if (label != "main") return;
    std::uint64_t generation = 0;
    bool reopen = false;
    {
      std::lock_guard lock(mutex_);
      generation = ++page_generation_;
      close_pending_ = false;
      // A page that connects after a second start's ask answers it: the window is there.
      if (connected) front_asked_.reset();
      if (connected || !main_opened_ || !main_ || !main_->closed) return;
      // A second start just asked for the window and found none to raise: the page it still
      // counted as shown was already closed, and its end is seen only now (a closed page is
      // often noticed at the next write). The player asked for the window, so it opens again.
      const bool asked = front_asked_ && std::chrono::steady_clock::now() - *front_asked_ < kFrontAskHolds;
      front_asked_.reset();
      if (asked) {
        reopen = true;
      } else {
        close_pending_ = true;
      }
    }
    if (reopen) {
      reopen_main();
      return;
    }
    std::weak_ptr<AppWindowPresenter> weak = weak_from_this();
    (void)platform::spawn_named_thread("page-grace", [weak, generation, grace = page_grace_] {
      std::this_thread::sleep_for(grace);
      auto self = weak.lock();
      if (!self) return;
      std::function<void()> closed;
      {
        std::lock_guard lock(self->mutex_);
        if (self->page_generation_ != generation || !self->main_) return;
        self->close_pending_ = false;
        closed = self->main_->closed;
      }
      closed();
    });
  }

  void set_maximized(const std::string& label, bool maximized) override {
    if (label != "main") return;
    if (HWND window = main_window_.window()) ShowWindow(window, maximized ? SW_MAXIMIZE : SW_RESTORE);
  }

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
    // A second start while the closed page's grace runs keeps the launcher: the close is called
    // off and the main window opens again, since its page is gone.
    bool cancelled = false;
    {
      std::lock_guard lock(mutex_);
      if (close_pending_) {
        ++page_generation_;
        close_pending_ = false;
        cancelled = true;
      }
    }
    if (cancelled) {
      reopen_main();
      return;
    }
    HWND window = main_window_.window();
    if (!window) {
      // The app window the launcher started is gone: a second start opens a new one.
      if (main_window_.gone()) {
        reopen_main();
      } else {
        std::lock_guard lock(mutex_);
        front_asked_ = std::chrono::steady_clock::now();
      }
      return;
    }
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // Granted when the player's second start allowed this launcher the foreground.
    SetForegroundWindow(window);
  }

 private:
  // An app window of the launcher's own profile in a Chromium-based browser; false when there is
  // none (the default browser then gets the address).
  bool open_app_window(const fw::headless::ServedWindow& window, const std::string& address) {
    if (!profile_) return false;
    const auto browser = chromium_browser();
    if (!browser) return false;
    // A window whose declaration names a profile folder (the card window's: new, used once and
    // removed by the core after the window, swept at the next start) opens in it, so nothing of
    // the payment provider's pages stays in the launcher's profile or reaches the next card window.
    const auto profile = window.data_folder ? *window.data_folder : *profile_;
    std::error_code ec;
    std::filesystem::create_directories(profile, ec);
    HANDLE started = ec ? nullptr : start_app_window(*browser, address, profile, window.width, window.height);
    if (!started) return false;
    if (window.label == "main") {
      main_window_.watch(started, window.closed);
      std::lock_guard lock(mutex_);
      main_opened_ = true;
    } else {
      CloseHandle(started);
    }
    return true;
  }

  void reopen_main() {
    std::optional<fw::headless::ServedWindow> main;
    {
      std::lock_guard lock(mutex_);
      main = main_;
    }
    if (!main) return;
    const std::string address = main->address();
    if (plain_loopback_address(address)) (void)open_app_window(*main, address);
  }

  std::optional<std::filesystem::path> profile_;
  MainWindowFinder main_window_;
  const std::chrono::milliseconds page_grace_;
  std::mutex mutex_;
  std::optional<fw::headless::ServedWindow> main_;  // the main window the host serves
  bool main_opened_ = false;                        // in an app window the launcher started
  std::uint64_t page_generation_ = 0;               // each change of the main page's connection
  bool close_pending_ = false;                      // the main page is gone, its grace runs
  // When a second start found no window of the main page to raise.
  std::optional<std::chrono::steady_clock::time_point> front_asked_;
  // Longer than the host takes to notice a closed page by its event streams' keep-alive.
  static constexpr std::chrono::seconds kFrontAskHolds{15};
};

}  // namespace

std::shared_ptr<fw::headless::WindowPresenter> make_app_window_presenter(
    std::optional<std::filesystem::path> profile, std::chrono::milliseconds page_grace) {
  return std::make_shared<AppWindowPresenter>(std::move(profile), page_grace);
}

}  // namespace qlm::main
