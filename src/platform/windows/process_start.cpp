#include "platform/process_start.hpp"

#include <windows.h>
#include <shellapi.h>

#include <future>
#include <memory>
#include <thread>

#include "platform/named_thread.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr wchar_t kWindowClass[] = L"QuillmorLauncherCloseRequests";

LRESULT CALLBACK close_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* on_close = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
      if (on_close != nullptr) (*on_close)();
      return 0;  // the window stays: the launcher decides whether it ends
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && on_close != nullptr) (*on_close)();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(windows::to_utf8(words[i]));
  LocalFree(words);
  return out;
}

void ignore_broken_pipes() noexcept {}

void load_system_libraries_from_system_folder_only() noexcept {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// A hidden top-level window of the process (message-only windows are not among the top-level
// windows another launcher enumerates), pumped by a thread of its own. The call returns once the
// window is there: a request that came before it (the first window of a process can take a while
// to make) would find no window, and the launcher closing this one would wait in vain.
void watch_close_requests(std::function<void()> on_close) {
  auto handler = std::make_shared<std::function<void()>>(std::move(on_close));
  auto made = std::make_shared<std::promise<void>>();
  std::future<void> window_made = made->get_future();
  const bool started = spawn_named_thread("close-requests", [handler, made] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &close_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"QUILLMOR", WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
    if (window != nullptr)
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler.get()));
    made->set_value();
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
  if (started) window_made.wait();
}

}  // namespace qlm::platform
