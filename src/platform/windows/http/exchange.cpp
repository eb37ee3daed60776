#include "platform/windows/http/exchange.hpp"

#include <string>

#include "platform/windows/http/winhttp_errors.hpp"

namespace qlm::platform::windows::winhttp {

namespace {

// Where a request that timed out before its reply head had stopped: a server that never
// accepts, a handshake that never ends and a server that never answers are told apart.
std::string timed_out_text(const Completion& completion, bool secure) {
  switch (completion.stage.load()) {
    case Completion::Stage::opened:
      return "the operation timed out before connecting";
    case Completion::Stage::connecting:
      return "the operation timed out while connecting";
    case Completion::Stage::connected:
      return secure ? "the operation timed out during the TLS handshake"
                    : "the operation timed out before the request was sent";
    case Completion::Stage::sending:
      return "the operation timed out while sending the request";
    case Completion::Stage::sent:
      break;
  }
  return "the operation timed out waiting for the reply";
}

}  // namespace

std::unexpected<HttpError> step_failure(Exchange& exchange, Exchange::Wait waited, HttpFailureKind kind) {
  const long status = kind == HttpFailureKind::Network ? 0 : exchange.response.status;
  // WinHTTP's own time-out of a step and the wait's bound are one failure. Wine's WinHTTP
  // reports a receive that timed out with the socket's code.
  const DWORD error = exchange.step_error();
  if (waited == Exchange::Wait::timed_out ||
      (waited == Exchange::Wait::done && (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT))) {
    return std::unexpected(HttpError{kind,
                                     kind == HttpFailureKind::Network
                                         ? timed_out_text(*exchange.completion, exchange.secure)
                                         : "the operation timed out",
                                     status});
  }
  switch (waited) {
    case Exchange::Wait::timed_out:
      break;
    case Exchange::Wait::stopped:
      return std::unexpected(HttpError{
          kind, kind == HttpFailureKind::Network ? "stopped by the caller" : "stopped by the reader",
          status});
    case Exchange::Wait::done:
      break;
  }
  {
    std::lock_guard held(exchange.completion->lock);
    if (exchange.completion->certificate_refused) {
      return std::unexpected(HttpError{kind, "the server certificate is not trusted", status});
    }
  }
  return std::unexpected(HttpError{kind, winhttp_error_text(error), status});
}

}  // namespace qlm::platform::windows::winhttp
