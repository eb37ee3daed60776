// A small program the Windows process tests start. Its arguments, done in this order:
//   --record=PATH  writes its command line, its working folder and GAME_VAR to PATH (one a line)
//   --print=TEXT   writes TEXT and a line feed to standard output
//   --child=PATH   starts itself with --sleep=60000 (outside any job of its own making) and
//                  writes that child's process id to PATH
//   --connect=PORT connects to 127.0.0.1:PORT and holds the connection until the program ends
//   --sleep=N      waits N ms
//   --window=CLASS:WxH[:tool][:hidden]  shows a top-level window of that class and outer size (a
//                  tool window with ":tool"; made but never shown, as a launcher's close-request
//                  window is, with ":hidden") and writes its handle, as a number, to QLM_CHILD_WINDOWS
//   --pump=N       serves its windows' messages for N ms
//   --exit=N       ends with code N (default 0)
// With QLM_CHILD_RECORD set it first writes its command line there (started as another program,
// a browser say, with that program's arguments); with QLM_CHILD_WINDOW=CLASS:WxH it then shows
// such a window, as --window does, and serves it until it is closed (at most 30 s); with
// QLM_CHILD_LINGER=N it waits N ms before it goes on (a browser that runs with no window found).
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  return out;
}

void write_file(const std::string& path, const std::string& text) {
  const std::wstring temp = wide(path + ".tmp");
  HANDLE f =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
  MoveFileExW(temp.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void append_file(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

// "CLASS:WxH[:tool][:hidden]"
HWND show_window(const std::string& asked) {
  const auto colon = asked.find(':');
  const std::wstring class_name = wide(asked.substr(0, colon));
  const std::string rest = colon == std::string::npos ? "" : asked.substr(colon + 1);
  const int width = std::atoi(rest.c_str());
  const auto x = rest.find('x');
  const int height = x == std::string::npos ? 0 : std::atoi(rest.c_str() + x + 1);
  const bool tool = rest.find(":tool") != std::string::npos;
  const bool hidden = rest.find(":hidden") != std::string::npos;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = class_name.c_str();
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(tool ? WS_EX_TOOLWINDOW : 0, class_name.c_str(), L"child helper", WS_OVERLAPPEDWINDOW,
                      40, 40, width, height, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return nullptr;
  if (!hidden) {
    ShowWindow(window, SW_SHOWNORMAL);
    // Windows raises the shown event of a window itself; Wine does not, so under Wine the helper
    // raises it as the system would.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
      NotifyWinEvent(EVENT_OBJECT_SHOW, window, OBJID_WINDOW, CHILDID_SELF);
  }
  if (const char* record = std::getenv("QLM_CHILD_WINDOWS"); record != nullptr && *record != '\0')
    append_file(record, std::to_string(reinterpret_cast<std::uintptr_t>(window)) + "\n");
  return window;
}

// Serves the windows' messages for `ms`, or until `window` (when given) is gone.
void pump(DWORD ms, HWND window = nullptr) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < until && (!window || IsWindow(window));
       now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  if (const char* record = std::getenv("QLM_CHILD_RECORD"); record != nullptr && *record != '\0')
    write_file(record, utf8(GetCommandLineW()));
  if (const char* linger = std::getenv("QLM_CHILD_LINGER"); linger != nullptr && *linger != '\0')
    Sleep(static_cast<DWORD>(std::atoi(linger)));
  if (const char* asked = std::getenv("QLM_CHILD_WINDOW"); asked != nullptr && *asked != '\0') {
    if (HWND window = show_window(asked)) pump(30000, window);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* key) -> std::string {
      const std::string prefix = std::string(key) + "=";
      return arg.starts_with(prefix) ? arg.substr(prefix.size()) : std::string();
    };
    if (arg.starts_with("--record=")) {
      wchar_t folder[MAX_PATH] = {};
      GetCurrentDirectoryW(MAX_PATH, folder);
      const char* game_var = std::getenv("GAME_VAR");
      write_file(value("--record"),
                 utf8(GetCommandLineW()) + "\n" + utf8(folder) + "\n" + (game_var ? game_var : "") + "\n");
    } else if (arg.starts_with("--print=")) {
      std::printf("%s\n", value("--print").c_str());
      std::fflush(stdout);
    } else if (arg.starts_with("--child=")) {
      wchar_t self[MAX_PATH] = {};
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      std::wstring line = L"\"" + std::wstring(self) + L"\" --sleep=60000";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION created{};
      if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &created))
        return 90;
      CloseHandle(created.hThread);
      CloseHandle(created.hProcess);
      write_file(value("--child"), std::to_string(created.dwProcessId));
    } else if (arg.starts_with("--connect=")) {
      WSADATA data{};
      if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 91;
      const SOCKET held = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<u_short>(std::stoul(value("--connect"))));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (held == INVALID_SOCKET || connect(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 92;
    } else if (arg.starts_with("--sleep=")) {
      Sleep(static_cast<DWORD>(std::stoul(value("--sleep"))));
    } else if (arg.starts_with("--window=")) {
      show_window(value("--window"));
    } else if (arg.starts_with("--pump=")) {
      pump(static_cast<DWORD>(std::stoul(value("--pump"))));
    } else if (arg.starts_with("--exit=")) {
      code = std::stoi(value("--exit"));
    }
  }
  return code;
}
