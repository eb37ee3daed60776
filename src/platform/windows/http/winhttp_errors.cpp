#include "platform/windows/http/winhttp_errors.hpp"

#include <winhttp.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform::windows::winhttp {

std::string winhttp_error_text(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the operation timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was reset or closed";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server name cannot be resolved";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the TLS connection failed";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:  // Wine's also for a handshake whose reply never came
      return "the TLS handshake failed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's reply is malformed";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "the operation was cancelled";
    default:
      return "WinHTTP " + windows::error_text(code);
  }
}

HttpError network_error(std::string message) {
  return HttpError{HttpFailureKind::Network, std::move(message), 0};
}

}  // namespace qlm::platform::windows::winhttp
