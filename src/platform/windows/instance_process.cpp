#include "platform/instance_process.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/windows/current_user.hpp"

namespace qlm::platform {
namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

struct TokenFacts {
  std::vector<unsigned char> user;
  DWORD session = 0;
  DWORD integrity = 0;
  bool elevated = false;
};

// The user SID, session, integrity level (the last sub-authority of the integrity SID) and
// elevation of a process's token; none when any of them cannot be read.
std::optional<TokenFacts> token_facts(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  std::optional<TokenFacts> out;
  TokenFacts facts;
  DWORD size = 0;
  auto user = windows::token_user_sid(token);
  TOKEN_ELEVATION elevation{};
  bool ok = user.has_value() &&
            GetTokenInformation(token, TokenSessionId, &facts.session, sizeof facts.session, &size) &&
            GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  if (ok) {
    size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    std::vector<unsigned char> label(size);
    ok = size != 0 && GetTokenInformation(token, TokenIntegrityLevel, label.data(), size, &size);
    if (ok) {
      PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
      const UCHAR count = *GetSidSubAuthorityCount(sid);
      ok = count > 0;
      if (ok) facts.integrity = *GetSidSubAuthority(sid, count - 1);
    }
  }
  CloseHandle(token);
  if (!ok) return out;
  facts.user = std::move(*user);
  facts.elevated = elevation.TokenIsElevated != 0;
  out = std::move(facts);
  return out;
}

struct CloseRequest {
  DWORD pid = 0;
  bool posted = false;
};

BOOL CALLBACK post_close(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<CloseRequest*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == request->pid && PostMessageW(window, WM_CLOSE, 0, 0)) request->posted = true;
  return TRUE;  // every window is looked at
}

}  // namespace

// Every process of that name: whether it may be asked to close is decided when it is opened.
bool may_be_instance(const ListedProcess&) { return true; }

std::pair<InstanceProcess::Open, std::optional<InstanceProcess>> InstanceProcess::open(ProcessId pid) {
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr)
    return {GetLastError() == ERROR_INVALID_PARAMETER ? Open::gone : Open::refused, std::nullopt};
  const auto mine = token_facts(GetCurrentProcess());
  const auto theirs = token_facts(process);
  // Only a launcher of the same user and session, not above this one in integrity or elevation.
  const bool allowed = mine && theirs && mine->user == theirs->user && mine->session == theirs->session &&
                       mine->integrity >= theirs->integrity && (mine->elevated || !theirs->elevated);
  if (!allowed) {
    CloseHandle(process);
    return {Open::refused, std::nullopt};
  }
  return {Open::found, InstanceProcess(pid, reinterpret_cast<std::intptr_t>(process))};
}

InstanceProcess::InstanceProcess(InstanceProcess&& other) noexcept
    : pid_(other.pid_), handle_(other.handle_) {
  other.handle_ = 0;
}

InstanceProcess::~InstanceProcess() {
  if (handle_ != 0) CloseHandle(as_handle(handle_));
}

std::optional<std::filesystem::path> InstanceProcess::image_path() const {
  std::wstring buffer(32'768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(as_handle(handle_), 0, buffer.data(), &size) || size == 0 ||
      size > 32'768) {
    return std::nullopt;
  }
  buffer.resize(size);
  return std::filesystem::path(buffer);
}

bool InstanceProcess::close_windows() const {
  CloseRequest request{static_cast<DWORD>(pid_)};
  EnumWindows(&post_close, reinterpret_cast<LPARAM>(&request));
  return request.posted;
}

bool InstanceProcess::wait_for_exit(std::chrono::milliseconds limit) const {
  const long long ms = limit.count();
  const DWORD wait = ms < 0 ? 0 : ms >= 0xFFFFFFFFLL ? 0xFFFFFFFE : static_cast<DWORD>(ms);
  return WaitForSingleObject(as_handle(handle_), wait) == WAIT_OBJECT_0;
}

}  // namespace qlm::platform
