// A small program the Windows process tests start. Its arguments, done in this order:
//   --record=PATH  writes its command line, its working folder and GAME_VAR to PATH (one a line)
//   --print=TEXT   writes TEXT and a line feed to standard output
//   --child=PATH   starts itself with --sleep=60000 (outside any job of its own making) and
//                  writes that child's process id to PATH
//   --sleep=N      waits N ms
//   --exit=N       ends with code N (default 0)
// With QLM_CHILD_RECORD set it first writes its command line there (started as another program,
// a browser say, with that program's arguments).
#include <windows.h>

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
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
  MoveFileExW(temp.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  if (const char* record = std::getenv("QLM_CHILD_RECORD"); record != nullptr && *record != '\0')
    write_file(record, utf8(GetCommandLineW()));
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
      write_file(value("--record"), utf8(GetCommandLineW()) + "\n" + utf8(folder) + "\n" + (game_var ? game_var : "") + "\n");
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
      if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) return 90;
      CloseHandle(created.hThread);
      CloseHandle(created.hProcess);
      write_file(value("--child"), std::to_string(created.dwProcessId));
    } else if (arg.starts_with("--sleep=")) {
      Sleep(static_cast<DWORD>(std::stoul(value("--sleep"))));
    } else if (arg.starts_with("--exit=")) {
      code = std::stoi(value("--exit"));
    }
  }
  return code;
}
