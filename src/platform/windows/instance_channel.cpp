#include "platform/instance_channel.hpp"

#include <windows.h>
#include <sddl.h>

#include <utility>

#include "platform/windows/current_user.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kPeerWaitMs = 2000;
constexpr DWORD kSendWaitMs = 5000;

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value == INVALID_HANDLE_VALUE ? nullptr : value) {}
  Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h, other.h);
    return *this;
  }
  ~Handle() {
    if (h != nullptr) CloseHandle(h);
  }
  explicit operator bool() const { return h != nullptr; }
};

struct Overlapped {
  OVERLAPPED ov{};
  Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Overlapped() { ov.hEvent = event.h; }
};

enum class Io { done, more, failed };

// Waits for an overlapped operation on `file` that `started` began; with `stop` set first, or
// the time over, the operation is cancelled (`timed_out` tells the time from other failures).
// `more`: a message-mode read filled the buffer and the message goes on. `done` then holds the
// byte count.
Io finish_io(HANDLE file, Overlapped& io, BOOL started, HANDLE stop, DWORD wait_ms, DWORD& done,
             bool* timed_out = nullptr) {
  done = 0;
  if (!started && GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) return Io::failed;
  HANDLE events[2] = {io.event.h, stop};
  const DWORD woke = WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, wait_ms);
  if (woke != WAIT_OBJECT_0) {
    if (timed_out != nullptr) *timed_out = woke == WAIT_TIMEOUT;
    CancelIoEx(file, &io.ov);
    GetOverlappedResult(file, &io.ov, &done, TRUE);
    return Io::failed;
  }
  if (GetOverlappedResult(file, &io.ov, &done, FALSE)) return Io::done;
  return GetLastError() == ERROR_MORE_DATA ? Io::more : Io::failed;
}

bool write_message(HANDLE pipe, std::string_view data, HANDLE stop, DWORD wait_ms) {
  Overlapped io;
  DWORD done = 0;
  const BOOL started = WriteFile(pipe, data.data(), static_cast<DWORD>(data.size()), nullptr, &io.ov);
  return finish_io(pipe, io, started, stop, wait_ms, done) == Io::done && done == data.size();
}

// One whole message, read piece by piece while the pipe reports more of it.
std::optional<std::string> read_message(HANDLE pipe, HANDLE stop, DWORD wait_ms, bool* timed_out = nullptr) {
  std::string out;
  char buffer[8192];
  for (;;) {
    Overlapped io;
    DWORD done = 0;
    const BOOL started = ReadFile(pipe, buffer, sizeof buffer, nullptr, &io.ov);
    const Io result = finish_io(pipe, io, started, stop, wait_ms, done, timed_out);
    if (result == Io::failed) return std::nullopt;
    out.append(buffer, done);
    if (out.size() > kInstanceMessageMax) return std::nullopt;
    if (result == Io::done) return out;
  }
}

// Until the client has closed its end (once it has read the receipt), or for the peer's wait at
// most: a pipe disconnected at once drops what its client has not read yet, and a start slow to
// read its receipt would take the launcher for gone.
void wait_for_client_end(HANDLE pipe, HANDLE stop) {
  char byte = 0;
  Overlapped io;
  DWORD done = 0;
  const BOOL started = ReadFile(pipe, &byte, 1, nullptr, &io.ov);
  (void)finish_io(pipe, io, started, stop, kPeerWaitMs, done);
}

// Whether the client on the other end of the pipe runs as this process's user.
bool client_is_this_user(HANDLE pipe) {
  if (!ImpersonateNamedPipeClient(pipe)) return false;
  HANDLE token = nullptr;
  const BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  RevertToSelf();
  if (!opened) return false;
  const auto sid = windows::token_user_sid(token);
  CloseHandle(token);
  const auto* me = windows::current_user_sid();
  return sid && me != nullptr && *sid == *me;
}

class PipeListener final : public InstanceListener {
 public:
  PipeListener(Handle pipe, Handle stop) : pipe_(std::move(pipe)), stop_(std::move(stop)) {}

  std::optional<std::string> next(const Taker& take) override {
    for (;;) {
      if (WaitForSingleObject(stop_.h, 0) == WAIT_OBJECT_0) return closed();
      Overlapped io;
      const BOOL started = ConnectNamedPipe(pipe_.h, &io.ov);
      if (!started && GetLastError() != ERROR_PIPE_CONNECTED) {
        DWORD done = 0;
        if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
        if (finish_io(pipe_.h, io, FALSE, stop_.h, INFINITE, done) != Io::done) {
          if (WaitForSingleObject(stop_.h, 0) == WAIT_OBJECT_0) return closed();
          DisconnectNamedPipe(pipe_.h);
          continue;
        }
      }
      // The client can be asked for its user only once something of it was read: the message
      // first, then the check; another user's message is dropped unanswered.
      std::optional<std::string> message = read_message(pipe_.h, stop_.h, kPeerWaitMs);
      // The receipt says the running instance acted on it, so it waits for the taker.
      if (message && client_is_this_user(pipe_.h) && take(*message)) {
        if (write_message(pipe_.h, "ok", stop_.h, kPeerWaitMs)) wait_for_client_end(pipe_.h, stop_.h);
      } else {
        message.reset();
      }
      DisconnectNamedPipe(pipe_.h);
      if (message) return message;
    }
  }

  void stop() override { SetEvent(stop_.h); }

 private:
  // The pipe goes with the listening: a later start can then make its own.
  std::optional<std::string> closed() {
    pipe_ = Handle();
    return std::nullopt;
  }

  Handle pipe_;
  Handle stop_;
};

}  // namespace

std::string instance_channel_address(const std::filesystem::path& /*folder*/, std::string_view name) {
  const std::wstring sid = windows::current_user_sid_text();
  if (sid.empty()) return {};
  return "\\\\.\\pipe\\" + std::string(name) + "-" + windows::to_utf8(sid);
}

HandOver send_to_instance(const std::string& address, std::string_view message) {
  if (address.empty() || message.size() > kInstanceMessageMax) return HandOver::none_listening;
  const std::wstring name = windows::to_wide(address);
  Handle pipe;
  for (int attempt = 0; attempt < 2 && !pipe; ++attempt) {
    pipe = Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe && (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), kSendWaitMs))) {
      return HandOver::none_listening;
    }
  }
  // A pipe of this name that another account made first is nobody to hand over to.
  if (!pipe || !windows::owned_by_current_user(pipe.h)) return HandOver::none_listening;
  // This start is the player's own, so it may give the foreground away: the running launcher can
  // then bring its window to the front.
  if (ULONG server = 0; GetNamedPipeServerProcessId(pipe.h, &server)) AllowSetForegroundWindow(server);
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe.h, &mode, nullptr, nullptr);
  if (!write_message(pipe.h, message, nullptr, kSendWaitMs)) return HandOver::none_listening;
  bool timed_out = false;
  const auto ack = read_message(pipe.h, nullptr, kSendWaitMs, &timed_out);
  if (ack && ack->starts_with("ok")) return HandOver::taken;
  // Silent for the whole wait: it holds the channel but hangs. Closed without an answer: an
  // instance that is ending.
  return !ack && timed_out ? HandOver::unanswered : HandOver::none_listening;
}

std::expected<std::unique_ptr<InstanceListener>, InstanceListener::ListenError> InstanceListener::listen(
    const std::string& address) {
  const std::wstring sid = windows::current_user_sid_text();
  if (address.empty() || sid.empty())
    return std::unexpected(ListenError{Failure::failed, "the user's SID is unreadable"});
  // Owned by the user and open to the user alone.
  const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return std::unexpected(ListenError{Failure::failed, windows::error_text(GetLastError())});
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const std::wstring name = windows::to_wide(address);
  Handle pipe(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer,
      kPipeBuffer, 0, &attributes));
  const DWORD err = GetLastError();
  LocalFree(descriptor);
  if (!pipe) {
    const bool taken = err == ERROR_ACCESS_DENIED || err == ERROR_PIPE_BUSY;
    return std::unexpected(ListenError{taken ? Failure::in_use : Failure::failed, windows::error_text(err)});
  }
  Handle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) return std::unexpected(ListenError{Failure::failed, windows::error_text(GetLastError())});
  return std::make_unique<PipeListener>(std::move(pipe), std::move(stop));
}

}  // namespace qlm::platform
