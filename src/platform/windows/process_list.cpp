#include "platform/process_list.hpp"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstring>

#include "platform/ascii_case.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kMaxCommandLineBytes = 65'536;
// Enough for a process's path, state and (class 60) command line, and granted where the process
// is another user's or raised: asking more would miss exactly those.
constexpr DWORD kLimitedAccess = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
// Reading the command line out of the process's memory, only where the system lacks the query.
constexpr DWORD kMemoryReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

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
    return ntdll ? reinterpret_cast<QueryProcess>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))
                 : nullptr;
  }();
  return query;
}

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);

struct QueryAnswer {
  std::optional<std::wstring> line;
  bool unsupported = false;  // the query itself failed (Wine has none), not the text's rules
};

// The command line as the system hands it out (ProcessCommandLineInformation, Windows 8.1 on):
// a counted string at the buffer's start, used only when its text lies wholly inside the buffer.
QueryAnswer command_line_by_query(HANDLE process, QueryProcess query) {
  constexpr auto kCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);
  std::string storage(4096, '\0');
  ULONG needed = 0;
  LONG status =
      query(process, kCommandLineInformation, storage.data(), static_cast<ULONG>(storage.size()), &needed);
  if (status == kInfoLengthMismatch || status == kBufferTooSmall) {
    if (needed == 0 || needed > kMaxCommandLineBytes) return {};
    storage.assign((static_cast<std::size_t>(needed) + 7) / 8 * 8, '\0');
    status =
        query(process, kCommandLineInformation, storage.data(), static_cast<ULONG>(storage.size()), &needed);
  }
  if (status < 0) return {std::nullopt, true};
  UNICODE_STRING text{};
  std::memcpy(&text, storage.data(), sizeof text);
  const auto* begin = reinterpret_cast<const unsigned char*>(storage.data());
  const auto* first = reinterpret_cast<const unsigned char*>(text.Buffer);
  if (text.Buffer == nullptr || text.Length == 0 || first < begin ||
      static_cast<std::size_t>(first - begin) + text.Length > storage.size()) {
    return {};
  }
  std::wstring out(text.Length / sizeof(wchar_t), L'\0');
  std::memcpy(out.data(), first, out.size() * sizeof(wchar_t));
  return {std::move(out), false};
}

// The command line from the process's own parameters block, where the query above is not
// implemented: its environment block holds the address, read out of the process.
std::optional<std::wstring> command_line_from_parameters(HANDLE process, QueryProcess query) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG size = 0;
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, &size) < 0 ||
      basic.PebBaseAddress == nullptr) {
    return std::nullopt;
  }
  PEB peb{};
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &got) ||
      peb.ProcessParameters == nullptr) {
    return std::nullopt;
  }
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (!ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &got))
    return std::nullopt;
  const UNICODE_STRING& line = parameters.CommandLine;
  if (line.Buffer == nullptr || line.Length == 0 || line.Length > kMaxCommandLineBytes) return std::nullopt;
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process, line.Buffer, text.data(), line.Length, &got) || got != line.Length) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> command_line_of(DWORD pid, HANDLE limited) {
  const QueryProcess query = query_process();
  if (query == nullptr) return std::nullopt;
  auto answer = command_line_by_query(limited, query);
  if (answer.unsupported) {
    Handle readable{OpenProcess(kMemoryReadAccess, FALSE, pid)};
    if (readable.h != nullptr) answer.line = command_line_from_parameters(readable.h, query);
  }
  if (!answer.line || answer.line->empty()) return std::nullopt;
  return windows::to_utf8(*answer.line);
}

bool has_ended(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

}  // namespace

std::optional<std::string> read_process_command_line(pid_t pid) {
  Handle process{OpenProcess(kLimitedAccess, FALSE, static_cast<DWORD>(pid))};
  if (process.h == nullptr) return std::nullopt;
  return command_line_of(static_cast<DWORD>(pid), process.h);
}

// A snapshot of the system's processes; the snapshot's own name of each (its program file's
// name) picks the candidates, then each is opened for its path and command line.
[[nodiscard]] std::expected<std::vector<ListedProcess>, int> list_processes_named(
    std::string_view file_name) {
  Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
  if (snapshot.h == INVALID_HANDLE_VALUE) return std::unexpected(static_cast<int>(GetLastError()));
  std::vector<ListedProcess> found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.h, &entry); more; more = Process32NextW(snapshot.h, &entry)) {
    if (entry.th32ProcessID == 0) continue;
    const std::string exe = windows::to_utf8(entry.szExeFile);
    Handle process{OpenProcess(kLimitedAccess, FALSE, entry.th32ProcessID)};
    std::optional<std::string> image;
    if (process.h != nullptr) image = image_path_of(process.h);
    std::string_view name = exe;
    if (image) {
      const auto slash = image->find_last_of("\\/");
      name =
          slash == std::string::npos ? std::string_view(*image) : std::string_view(*image).substr(slash + 1);
    }
    if (!ascii_iequals(name, file_name)) continue;
    if (process.h != nullptr && has_ended(process.h)) continue;
    ListedProcess listed;
    listed.pid = static_cast<pid_t>(entry.th32ProcessID);
    listed.image_path = std::move(image);
    if (process.h != nullptr) listed.command_line = command_line_of(entry.th32ProcessID, process.h);
    found.push_back(std::move(listed));
  }
  return found;
}

}  // namespace qlm::platform
