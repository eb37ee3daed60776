#include "platform/windows/http/request_completion.hpp"

namespace qlm::platform::windows::winhttp {

void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (context == 0) return;
  auto* owner = reinterpret_cast<CallbackContext*>(context);
  // Held for this call: closing the request below may free the context on another thread.
  const std::shared_ptr<Completion> keep = owner->completion;
  Completion& c = *keep;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER:
      c.stage = Completion::Stage::connecting;
      c.connected_anew = true;
      return;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      c.stage = Completion::Stage::connected;
      return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
      c.stage = Completion::Stage::sent;
      return;
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST: {
      c.stage = Completion::Stage::sending;
      // Before the request leaves (the TLS handshake done), a bundle of the caller's decides
      // whether the server is trusted; a refused server gets nothing, headers included.
      if (!c.ca_bundle) return;
      PCCERT_CONTEXT certificate = nullptr;
      DWORD size = sizeof certificate;
      const bool have = WinHttpQueryOption(handle, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size);
      const bool trusted = have && c.ca_bundle->trusts(certificate, c.host);
      if (certificate != nullptr) CertFreeCertificateContext(certificate);
      if (!trusted) {
        {
          std::lock_guard held(c.lock);
          c.certificate_refused = true;
        }
        c.close_request();
        c.finish(ERROR_WINHTTP_SECURE_FAILURE, 0);
      }
      return;
    }
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      c.finish(0, 0);
      return;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      c.finish(0, length);
      return;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      c.finish(0, info != nullptr && length >= sizeof(DWORD) ? *static_cast<const DWORD*>(info) : 0);
      return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      c.finish(result != nullptr && result->dwError != 0 ? result->dwError : ERROR_WINHTTP_CONNECTION_ERROR,
               0);
      return;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // Whatever step was still waiting ends; the context goes with the handle.
      c.finish(ERROR_WINHTTP_OPERATION_CANCELLED, 0);
      delete owner;
      return;
    default:
      return;
  }
}

}  // namespace qlm::platform::windows::winhttp
