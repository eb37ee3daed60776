#include "platform/child_process.hpp"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/credentials/secret_text.hpp"
#include "platform/windows/handle_paths.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// DEP, SEHOP, and images only from local places above low integrity, the system folder first.
constexpr std::uint64_t kStarterMitigationPolicy = 0x1110000000000005ull;
// Data execution prevention and exception-chain protection: the direct start's policy.
constexpr std::uint64_t kDirectStartMitigationPolicy = 5;

HANDLE as_handle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile as_native(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

void close_handle(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

void wipe(std::wstring& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

// The open program's own full path ("\\?\" dropped where the rest is a plain drive path): what
// the start names is exactly the file the handle holds, which nobody may change meanwhile.
std::optional<std::wstring> program_path_of(HANDLE file) {
  auto path = windows::final_path_of(file);
  if (path && path->starts_with(L"\\\\?\\") && path->size() >= 7 && (*path)[5] == L':') path->erase(0, 4);
  return path;
}

// NAME=VALUE entries in UTF-16, each ended by a NUL, the block by one more.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const auto& entry : entries) {
    block += windows::to_wide(entry);
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

struct AttributeList {
  std::unique_ptr<unsigned char[]> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list != nullptr) DeleteProcThreadAttributeList(list);
  }
  bool make(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    if (size == 0) return false;
    storage = std::make_unique<unsigned char[]>(size);
    auto* candidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
    if (!InitializeProcThreadAttributeList(candidate, count, 0, &size)) return false;
    list = candidate;
    return true;
  }
};

}  // namespace

std::vector<Mitigation> default_mitigations() { return {Mitigation{0, kStarterMitigationPolicy}}; }
std::vector<Mitigation> direct_start_mitigations() { return {Mitigation{0, kDirectStartMitigationPolicy}}; }

namespace {

// The desktop shell's process, opened with the right to create processes under it; none where
// no shell runs or it cannot be opened.
HANDLE shell_process() {
  HWND shell = GetShellWindow();
  DWORD pid = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &pid) == 0 || pid == 0) return nullptr;
  return OpenProcess(PROCESS_CREATE_PROCESS, FALSE, pid);
}

}  // namespace

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_program_file(const std::filesystem::path& path,
                                                                         LastLink links) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == LastLink::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(windows::last_error_code());
  UniqueFd held(as_native(file));
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) {
    return std::unexpected(windows::last_error_code());
  }
  if (links == LastLink::refuse && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file) != FILE_TYPE_DISK) {
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  }
  return held;
}

// TerminateProcess gives a process the exit code itself: nothing to remember here.
void note_launcher_exit_code(pid_t, std::uint32_t) {}

[[nodiscard]] std::expected<StartedChild, StartFailure> start_suspended(const StartRequest& request) {
  using Stage = StartFailure::Stage;
  const auto program = program_path_of(as_handle(request.executable_fd));
  if (!program) return std::unexpected(StartFailure{Stage::create, static_cast<int>(GetLastError())});
  std::wstring line = windows::to_wide(request.command_line);
  std::wstring environment = environment_block(request.environment);
  const std::wstring folder = request.working_folder ? request.working_folder->native() : std::wstring();
  struct Wipe {
    std::wstring& line;
    std::wstring& environment;
    ~Wipe() {
      wipe(line);
      wipe(environment);
    }
  } wiped{line, environment};

  HANDLE out_read = nullptr, out_write = nullptr, null_device = nullptr;
  const auto fail = [&](Stage stage, DWORD error) {
    close_handle(out_read);
    close_handle(out_write);
    close_handle(null_device);
    return std::unexpected(StartFailure{stage, static_cast<int>(error)});
  };
  if (request.capture_output) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
        !SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0))
      return fail(Stage::pipe, GetLastError());
    null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device == INVALID_HANDLE_VALUE) {
      null_device = nullptr;
      return fail(Stage::pipe, GetLastError());
    }
  }

  // The mitigation policy, and with capture the only two handles the program inherits.
  DWORD64 policy = 0;
  for (const auto& m : request.mitigations) policy |= m.value;
  HANDLE inherited[2] = {out_write, null_device};
  struct Shell {
    HANDLE h = nullptr;
    ~Shell() { close_handle(h); }
  } shell{request.as_desktop_start ? shell_process() : nullptr};
  AttributeList attributes;
  const DWORD count = (policy != 0 ? 1 : 0) + (request.capture_output ? 1 : 0) + (shell.h != nullptr ? 1 : 0);
  if (count > 0) {
    if (!attributes.make(count)) return fail(Stage::attributes, GetLastError());
    if (policy != 0 && !UpdateProcThreadAttribute(attributes.list, 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY,
                                                  &policy, sizeof policy, nullptr, nullptr))
      return fail(Stage::attributes, GetLastError());
    if (request.capture_output &&
        !UpdateProcThreadAttribute(attributes.list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
      return fail(Stage::attributes, GetLastError());
    // A parent that cannot be set leaves the launcher the parent; the mitigations still hold.
    if (shell.h != nullptr)
      (void)UpdateProcThreadAttribute(attributes.list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &shell.h,
                                      sizeof shell.h, nullptr, nullptr);
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes.list;
  if (request.capture_output) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_device;
    startup.StartupInfo.hStdOutput = out_write;
    startup.StartupInfo.hStdError = null_device;
  }
  PROCESS_INFORMATION created{};
  const DWORD flags = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
                      (attributes.list != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // A desktop start names no program apart: the line's first word (the held file's path) does.
  const BOOL ok = CreateProcessW(request.as_desktop_start ? nullptr : program->c_str(), line.data(), nullptr,
                                 nullptr, request.capture_output ? TRUE : FALSE, flags, environment.data(),
                                 folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &created);
  const DWORD error = GetLastError();
  if (!ok) return fail(Stage::create, error);
  close_handle(out_write);
  close_handle(null_device);
  ChildProcess child(static_cast<pid_t>(created.dwProcessId), as_native(created.hProcess),
                     as_native(created.hThread));
  return StartedChild{std::move(child), out_read != nullptr ? as_native(out_read) : kNoFile};
}

ChildProcess::~ChildProcess() {
  close_native_file(pidfd_);
  close_native_file(exec_report_fd_);
}

std::expected<void, ResumeFailure> ChildProcess::resume() {
  if (pid_ <= 0 || reaped_ || exec_report_fd_ == kNoFile)
    return std::unexpected(ResumeFailure{false, ERROR_INVALID_HANDLE});
  if (ResumeThread(as_handle(exec_report_fd_)) == static_cast<DWORD>(-1)) {
    return std::unexpected(ResumeFailure{false, static_cast<int>(GetLastError())});
  }
  close_native_file(std::exchange(exec_report_fd_, kNoFile));
  return {};
}

std::expected<void, int> ChildProcess::terminate(std::uint32_t exit_code) {
  if (pid_ <= 0 || reaped_) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  if (!TerminateProcess(as_handle(pidfd_), exit_code))
    return std::unexpected(static_cast<int>(GetLastError()));
  return {};
}

std::uint32_t ChildProcess::wait() {
  if (pid_ <= 0 || reaped_) return 0;
  reaped_ = true;
  DWORD code = 0;
  if (WaitForSingleObject(as_handle(pidfd_), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(as_handle(pidfd_), &code))
    return 0;
  return code;
}

std::optional<std::uint32_t> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return 0;
  if (!ended_within(limit)) return std::nullopt;
  reaped_ = true;
  DWORD code = 0;
  if (!GetExitCodeProcess(as_handle(pidfd_), &code)) return 0;
  return code;
}

bool ChildProcess::ended_within(std::chrono::milliseconds limit) const {
  if (pid_ <= 0 || reaped_) return true;
  const long long ms = std::clamp<long long>(limit.count(), 0, 0xFFFFFFFELL);
  return WaitForSingleObject(as_handle(pidfd_), static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

}  // namespace qlm::platform
