/*
 * Takes a request from its address to a reply head that has been read. It refuses bad input before
 * any handle is opened, then connects, opens the request, ties it to the status callback, adds the
 * headers, sends, and waits for the reply. Both network steps run the same way: set the timeouts,
 * arm, make the call, then wait for the callback to finish the shared completion. A separate test
 * tells whether a failed request was lost on a reused connection.
 */
#include "platform/windows/http/request_start.hpp"

#include <string>

#include "platform/credentials/secret_text.hpp"
#include "platform/http/header_rules.hpp"
#include "platform/url.hpp"
#include "platform/windows/http/handshake_turns.hpp"
#include "platform/windows/http/reply_head.hpp"
#include "platform/windows/http/winhttp_errors.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform::windows::winhttp {

namespace {

const wchar_t* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return L"GET";
    case HttpMethod::Post:
      return L"POST";
    case HttpMethod::Put:
      return L"PUT";
    case HttpMethod::Delete:
      return L"DELETE";
    case HttpMethod::Head:
      return L"HEAD";
  }
  // Reached only by a value outside the five cases above.
  return L"GET";
}

}  // namespace

[[nodiscard]] std::expected<void, HttpError> start(HINTERNET session,
                                                   const std::shared_ptr<windows::CaBundle>& ca_bundle,
                                                   const HttpRequest& request,
                                                   const HttpClientOptions& options, Exchange& exchange,
                                                   const std::function<bool()>* stop) {
  const auto url = parse_url(request.url);
  if (!url || (url->scheme != "https" && url->scheme != "http")) {
    return std::unexpected(network_error("unsupported address"));
  }
  if (url->scheme == "http" && !options.allow_plain_http) {
    return std::unexpected(network_error("plain http is not allowed"));
  }
  if (!url->username.empty() || !url->password.empty()) {
    return std::unexpected(network_error("addresses with credentials are not sent"));
  }
  // Names and values are later joined into one CRLF-separated text, so a header that fails either
  // rule ends the request here.
  for (const auto& header : request.headers) {
    if (!is_valid_header_name(header.name) || !is_valid_header_value(header.value)) {
      return std::unexpected(network_error("invalid header"));
    }
  }
  const bool secure = url->scheme == "https";
  exchange.secure = secure;
  std::string host = url->host;
  // An IPv6 host loses its brackets, "[::1]" becoming "::1"; the same bare form is used to connect
  // and to check the certificate.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const std::wstring wide_host = windows::to_wide(host);
  Completion& completion = *exchange.completion;
  completion.host = wide_host;
  // Host and bundle are set before the callback is installed, since it reads them without the
  // lock. For plain http the bundle stays null, which skips the check there and the option below.
  completion.ca_bundle = secure ? ca_bundle : nullptr;
  exchange.connect_timeout = options.connect_timeout;
  exchange.read_timeout = options.read_timeout;
  // The request's own limit wins over the client's; with neither, the deadline is left as it was.
  // The clock starts here, so connecting counts towards it.
  if (const auto total = request.total_timeout ? request.total_timeout : options.total_timeout) {
    exchange.deadline.at = Clock::now() + *total;
  }

  // The serialised form of the parsed address is what is sent, never the caller's text.
  std::string target = url->path;
  // A query that is present but empty still adds its "?", while an absent one adds nothing.
  if (url->query) target += "?" + *url->query;
  const auto port = url_port_or_default(*url);
  exchange.connection = InternetHandle(WinHttpConnect(
      session, wide_host.c_str(), static_cast<INTERNET_PORT>(port.value_or(secure ? 443 : 80)), 0));
  if (exchange.connection.h == nullptr)
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  const std::wstring path = windows::to_wide(target);
  // The target is already in serialised form, so WinHTTP must not escape it a second time.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (secure) flags |= WINHTTP_FLAG_SECURE;
  HINTERNET handle = WinHttpOpenRequest(exchange.connection.h, method_name(request.method), path.c_str(),
                                        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (handle == nullptr) return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  // From here the handle's closing frees the callback's context, whoever closes it.
  auto* context = new CallbackContext{exchange.completion};
  DWORD_PTR value = reinterpret_cast<DWORD_PTR>(context);
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &value, sizeof value) ||
      WinHttpSetStatusCallback(handle, on_status,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_SEND_REQUEST |
                                   WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    // The callback was not installed on either path here, so no closing notice will free the
    // context and it is deleted by hand.
    WinHttpCloseHandle(handle);
    delete context;
    return std::unexpected(network_error("cannot follow the request"));
  }
  // From now on the handle is closed through the completion, which hands it out once; the early
  // returns below therefore don't close it themselves.
  completion.request.store(handle);

  if (completion.ca_bundle) {
    // The bundle replaces the system's roots: WinHTTP's own check of the authority and the name
    // is off, and the callback checks the chain and the name before anything is sent.
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    // Only the authority and name checks are lifted; a certificate outside its dates still fails
    // in WinHTTP.
    WinHttpSetOption(handle, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore);
  }
  DWORD no_cookies = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
  WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);

  // Built in buffers sized once and wiped when they go: a buffer that grew would leave a copy of
  // a bearer behind in the freed one.
  std::size_t total = 0;
  for (const auto& header : request.headers) total += header.name.size() + header.value.size() + 4;
  WipedWide lines;
  lines.text.reserve(total);  // a UTF-8 byte is at most one UTF-16 unit
  for (const auto& header : request.headers) {
    std::string line;
    line.reserve(header.name.size() + header.value.size() + 4);
    line.append(header.name).append(": ").append(header.value).append("\r\n");
    const WipedWide wide{windows::to_wide(line)};
    wipe_string(line);
    lines.text += wide.text;
  }
  if (!lines.text.empty() &&
      !WinHttpAddRequestHeaders(handle, lines.text.c_str(), static_cast<DWORD>(lines.text.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return std::unexpected(network_error("invalid header"));
  }

  // The body stays the caller's until the send has completed: the wait below ends only then, or
  // with the request closed.
  exchange.set_step_timeouts();
  // Armed before the call, because the callback may finish the step on another thread before
  // WinHttpSendRequest returns.
  exchange.arm();
  const std::string_view body = request.body.value_or(std::string_view{});
  // Until the request has been sent, its connection (and any handshake it needs) is made.
  std::unique_lock<std::mutex> turn;
  // An early return gives the turn back too, through the lock's destructor.
  if (secure) turn = windows::take_handshake_turn();
  if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0)) {
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  }
  // This one wait spans both connecting and sending, hence the sum of the two limits.
  auto waited = exchange.wait(exchange.connect_timeout + exchange.read_timeout, stop);
  // Given up before waiting for the reply, so a slow server doesn't hold back other handshakes.
  if (turn.owns_lock()) turn.unlock();
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::Network);
  }

  exchange.set_step_timeouts();
  exchange.arm();
  // The handle is fetched again because it may have been closed and taken since the send.
  if (HINTERNET h = exchange.request(); h == nullptr || !WinHttpReceiveResponse(h, nullptr)) {
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  }
  waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::Network);
  }
  return read_head(exchange);
}

// True only for a GET or HEAD that opened no connection of its own, got no status and ended in one
// of two connection errors. Other methods are ruled out because the server may have acted on them
// before the connection was lost.
bool dropped_on_a_kept_connection(const HttpRequest& request, Exchange& exchange) {
  if (request.method != HttpMethod::Get && request.method != HttpMethod::Head) return false;
  // A status other than 0 means read_head got as far as the reply's status, so the request was
  // answered.
  if (exchange.completion->connected_anew.load() || exchange.response.status != 0) return false;
  const DWORD error = exchange.step_error();
  return error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE || error == ERROR_WINHTTP_CONNECTION_ERROR;
}

}  // namespace qlm::platform::windows::winhttp
