#pragma once
// Requests from another account of this machine: the helper program `QLM_OTHER_ACCOUNT_PEER`
// takes a uid that no account of the machine has (which needs root) and sends one request to a
// loopback port. Linux only.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/tied_child.hpp"

namespace qlm::test {

// Why another account cannot be had here; none when it can.
inline std::optional<std::string> no_other_account() {
  if (::geteuid() != 0) return "a peer of another account needs root to take another uid";
  return std::nullopt;
}

// A uid that no account of the machine has.
inline unsigned unused_uid() {
  for (unsigned uid = 61000; uid > 1000; --uid)
    if (::getpwuid(uid) == nullptr && uid != ::geteuid()) return uid;
  return 0;
}

struct OtherReply {
  int exit_code = -1;  // the helper's: 0 when it connected and read to the end
  std::string bytes;   // what the server answered
  std::string status_line() const { return bytes.substr(0, bytes.find("\r\n")); }
  std::string body() const {
    const auto at = bytes.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : bytes.substr(at + 4);
  }
};

// Sends `request` to 127.0.0.1:port as the account of `uid`; waits at most 20 s for the answer.
// Call it from the test's main thread (the helper ends with the thread that started it).
inline OtherReply exchange_as_other_account(std::uint16_t port, const std::string& request,
                                            unsigned uid = unused_uid()) {
  OtherReply reply;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return reply;
  const pid_t pid =
      start_tied({QLM_OTHER_ACCOUNT_PEER, std::to_string(uid), std::to_string(port), request}, -1, out[1]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return reply;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    reply.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::kill(pid, SIGKILL);  // nothing when it has ended; a helper past its bound is ended here
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) reply.exit_code = WEXITSTATUS(status);
  return reply;
}

}  // namespace qlm::test
