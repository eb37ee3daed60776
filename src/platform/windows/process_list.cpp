#include "platform/process_list.hpp"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kMaxCommandLine = 65'536;
// Enough to read a process's path and, from its memory, its command line.
constexpr DWORD kQueryAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

std::optional<std::string> image_path_of(HANDLE process) {
  std::wstring buffer(32'768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return std::nullopt;
  buffer.resize(size);
  return windows::to_utf8(buffer);
}

using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

QueryProcess query_process() {
  static const QueryProcess query = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                 : nullptr;
  }();
  return query;
}

// The command line as the system hands it out (ProcessCommandLineInformation, Windows 8.1 on).
std::optional<std::wstring> command_line_by_query(HANDLE process, QueryProcess query) {
  constexpr auto kCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);
  ULONG needed = 0;
  query(process, kCommandLineInformation, nullptr, 0, &needed);
  if (needed == 0 || needed > kMaxCommandLine * 2 + sizeof(UNICODE_STRING) + 16) return std::nullopt;
  std::string storage(needed, '\0');
  if (query(process, kCommandLineInformation, storage.data(), needed, &needed) < 0) return std::nullopt;
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(storage.data());
  if (text->Buffer == nullptr || text->Length == 0) return std::nullopt;
  return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

// The command line from the process's own parameters block, where the query above is not
// implemented: its environment block holds the address, read out of the process.
std::optional<std::wstring> command_line_from_parameters(HANDLE process, QueryProcess query) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, &size) < 0 || basic.PebBaseAddress == nullptr) {
    return std::nullopt;
  }
  PEB peb{};
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &got) || peb.ProcessParameters == nullptr) {
    return std::nullopt;
  }
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (!ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &got)) return std::nullopt;
  const UNICODE_STRING& line = parameters.CommandLine;
  if (line.Buffer == nullptr || line.Length == 0 || line.Length > kMaxCommandLine * 2) return std::nullopt;
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process, line.Buffer, text.data(), line.Length, &got) || got != line.Length) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> command_line_of(HANDLE process) {
  const QueryProcess query = query_process();
  if (query == nullptr) return std::nullopt;
  auto line = command_line_by_query(process, query);
  if (!line) line = command_line_from_parameters(process, query);
  if (!line || line->empty()) return std::nullopt;
  return windows::to_utf8(*line);
}

bool has_ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

}  // namespace

std::optional<std::string> read_process_command_line(pid_t pid) {
  Handle process{OpenProcess(kQueryAccess, FALSE, static_cast<DWORD>(pid))};
  if (process.h == nullptr) return std::nullopt;
  return command_line_of(process.h);
}

// A snapshot of the system's processes; the snapshot's own name of each (its program file's
// name) picks the candidates, then each is opened for its path and command line.
std::expected<std::vector<ListedProcess>, int> list_processes_named(std::string_view file_name) {
  Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
  if (snapshot.h == INVALID_HANDLE_VALUE) return std::unexpected(static_cast<int>(GetLastError()));
  std::vector<ListedProcess> found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.h, &entry); more; more = Process32NextW(snapshot.h, &entry)) {
    if (entry.th32ProcessID == 0) continue;
    const std::string exe = windows::to_utf8(entry.szExeFile);
    Handle process{OpenProcess(kQueryAccess | SYNCHRONIZE, FALSE, entry.th32ProcessID)};
    if (process.h == nullptr) {
      // Processes of other users or raised ones: their path and state only.
      process.h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    }
    std::optional<std::string> image;
    if (process.h != nullptr) image = image_path_of(process.h);
    std::string_view name = exe;
    if (image) {
      const auto slash = image->find_last_of("\\/");
      name = slash == std::string::npos ? std::string_view(*image) : std::string_view(*image).substr(slash + 1);
    }
    if (!ascii_iequal(name, file_name)) continue;
    if (process.h != nullptr && has_ended(process.h)) continue;
    ListedProcess listed;
    listed.pid = static_cast<pid_t>(entry.th32ProcessID);
    listed.image_path = std::move(image);
    if (process.h != nullptr) listed.command_line = command_line_of(process.h);
    found.push_back(std::move(listed));
  }
  return found;
}

}  // namespace qlm::platform
