// The player's browser in the Windows walk as a Windows program: it runs app_browser.sh (a Linux
// program) with its own arguments and ends when that ends, with its exit status. Wine gives a
// Windows program that starts a Linux one directly no handle to it, so the launcher could not
// tell when the browser it started has gone; this program is a real Windows process that lives
// exactly as long as the browser. Wine's ntdll runs a Linux program and waits for it through
// `__wine_unix_spawnvp`, looked up at run time: on Windows there is none, and this test program
// says so and fails.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef QLM_APP_BROWSER_SCRIPT
#error "QLM_APP_BROWSER_SCRIPT names the Linux script this program runs"
#endif

namespace {

using UnixSpawn = LONG(WINAPI*)(char* const argv[], int wait);

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

}  // namespace

int main() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto spawn =
      ntdll
          ? reinterpret_cast<UnixSpawn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")))
          : nullptr;
  if (!spawn) {
    std::fprintf(stderr, "app_browser: this system cannot run Linux programs (no __wine_unix_spawnvp)\n");
    return 127;
  }
  int count = 0;
  wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!given) {
    std::fprintf(stderr, "app_browser: the command line could not be read\n");
    return 127;
  }
  // No shell between: each argument the launcher gave reaches the script as it is.
  std::vector<std::string> args{"/bin/bash", QLM_APP_BROWSER_SCRIPT};
  for (int i = 1; i < count; ++i) args.push_back(utf8(given[i]));
  LocalFree(given);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // With `wait` Wine answers the program's exit status (0-255), or a failure status when it
  // could not start it.
  const LONG status = spawn(argv.data(), 1);
  if (status < 0 || status > 255) {
    std::fprintf(stderr, "app_browser: the script could not be started (status 0x%08lx)\n",
                 static_cast<unsigned long>(status));
    return 127;
  }
  return static_cast<int>(status);
}
