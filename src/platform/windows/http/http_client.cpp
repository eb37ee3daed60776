#include "platform/http/http_client.hpp"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "platform/http/header_rules.hpp"
#include "platform/url.hpp"
#include "platform/windows/http/ca_bundle_check.hpp"
#include "platform/windows/http/handshake_turns.hpp"
#include "platform/windows/http/tls_calls_in_line.hpp"
#include "platform/windows/wide_text.hpp"

// The one HTTP transport on WinHTTP: the same rules as the libcurl form (no redirects, TLS 1.2
// or newer, the system's proxy settings, the same time limits and body limits). WinHTTP runs in
// its asynchronous mode and every step is waited for here, with the exchange's own time limits
// and the caller's stop question: a blocking WinHTTP call ends only when WinHTTP decides, and
// some WinHTTP forms (Wine's) neither keep their own time-outs in every step nor end a blocked
// call when its request is closed. The session keeps connections per host between calls.

namespace qlm::platform {

using Clock = std::chrono::steady_clock;

struct HttpClient::Pool {
  HINTERNET session = nullptr;
  std::shared_ptr<windows::CaBundle> ca_bundle;
  ~Pool() {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};

namespace {

struct InternetHandle {
  HINTERNET h = nullptr;
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  InternetHandle(InternetHandle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) {
      if (h != nullptr) WinHttpCloseHandle(h);
      h = std::exchange(other.h, nullptr);
    }
    return *this;
  }
  ~InternetHandle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};

// A wide text whose buffer is wiped when it goes (the header lines may carry a bearer).
struct WipedWide {
  std::wstring text;
  ~WipedWide() { SecureZeroMemory(text.data(), text.capacity() * sizeof(wchar_t)); }
};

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
  return L"GET";
}

// Header bytes come back widened one unit per byte; narrowed the same way.
std::string narrow_header(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The time left of the exchange's limit, as the bound of the next step: the step's own limit,
// or less when the whole exchange must end sooner.
struct Deadline {
  std::optional<Clock::time_point> at;
  bool passed() const { return at && Clock::now() >= *at; }
  std::chrono::milliseconds bound(std::chrono::milliseconds step) const {
    auto limit = step;
    if (at) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Clock::now());
      limit = std::min(limit, std::max(left, std::chrono::milliseconds(1)));
    }
    return std::min(limit, std::chrono::milliseconds(0x7FFFFFFF));
  }
};

// What WinHTTP's callbacks and the waiting caller share. WinHTTP may call back on its own
// threads after the caller has given up (the request closed on a time-out or a stop), so this
// lives until WinHTTP says the request's handle is gone, and body bytes arrive in a buffer of
// its own, never in the caller's.
struct Completion {
  std::mutex lock;
  std::condition_variable done;
  bool completed = false;
  DWORD error = 0;  // 0: the step succeeded
  DWORD bytes = 0;  // a read's length, or what is ready to be read
  std::vector<std::uint8_t> buffer;
  // The certificate check, made by the callback before anything is sent.
  std::shared_ptr<windows::CaBundle> ca_bundle;
  std::wstring host;
  bool certificate_refused = false;
  // The request's handle; taken (and closed) once, by whoever closes first.
  std::atomic<HINTERNET> request{nullptr};
  // How far the request has come, so that a time-out can say where it stopped.
  enum class Stage { opened, connecting, connected, sending, sent };
  std::atomic<Stage> stage{Stage::opened};
  // WinHTTP opened a connection for it: a request sent on a kept one never connects.
  std::atomic<bool> connected_anew{false};

  void finish(DWORD failure, DWORD length) {
    {
      std::lock_guard held(lock);
      completed = true;
      error = failure;
      bytes = length;
    }
    done.notify_all();
  }
  void close_request() {
    if (HINTERNET h = request.exchange(nullptr)) WinHttpCloseHandle(h);
  }
};

// The callback's context: one reference to the shared completion, dropped when the handle goes.
struct CallbackContext {
  std::shared_ptr<Completion> completion;
};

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

// One request in flight: its handles, the deadline, and its shared completion.
struct Exchange {
  InternetHandle connection;
  std::shared_ptr<Completion> completion = std::make_shared<Completion>();
  Deadline deadline;
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds read_timeout{};
  HttpResponse response;
  // The declared body length, and what of it has arrived: a body that ends short is cut off.
  std::optional<std::uint64_t> declared_length;
  std::uint64_t received = 0;
  bool secure = false;

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { completion->close_request(); }

  HINTERNET request() const { return completion->request.load(); }

  // WinHTTP's own time-outs of the next step, as a first line; the wait below is the bound.
  void set_step_timeouts() const {
    HINTERNET h = request();
    if (h == nullptr) return;
    const int connect = static_cast<int>(deadline.bound(connect_timeout).count());
    const int read = static_cast<int>(deadline.bound(read_timeout).count());
    WinHttpSetTimeouts(h, connect, connect, read, read);
    DWORD head = static_cast<DWORD>(read);
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
  }

  void arm() {
    std::lock_guard held(completion->lock);
    completion->completed = false;
    completion->error = 0;
    completion->bytes = 0;
  }

  enum class Wait { done, timed_out, stopped };

  // Waits for the step WinHTTP was just given, at most `limit` (and the exchange's deadline),
  // asking `stop` every tenth of a second; a step that does not end in time is ended by closing
  // the request, and the exchange is over.
  Wait wait(std::chrono::milliseconds limit, const std::function<bool()>* stop) {
    const auto until = Clock::now() + deadline.bound(limit);
    std::unique_lock held(completion->lock);
    while (!completion->completed) {
      if (Clock::now() >= until) {
        held.unlock();
        completion->close_request();
        return Wait::timed_out;
      }
      if (stop != nullptr && *stop && (*stop)()) {
        held.unlock();
        completion->close_request();
        return Wait::stopped;
      }
      completion->done.wait_for(
          held, std::min<Clock::duration>(std::chrono::milliseconds(100), until - Clock::now()));
    }
    return Wait::done;
  }

  DWORD step_error() {
    std::lock_guard held(completion->lock);
    return completion->error;
  }
};

std::optional<std::uint64_t> content_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

[[nodiscard]] std::expected<void, HttpError> read_head(Exchange& exchange) {
  HINTERNET request = exchange.request();
  DWORD status = 0;
  DWORD size = sizeof status;
  if (request == nullptr ||
      !WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::unexpected(network_error("the reply has no status"));
  }
  exchange.response.status = static_cast<long>(status);
  size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  raw.resize(size / sizeof(wchar_t));
  const std::string text = narrow_header(raw);
  std::size_t start = text.find('\n');  // after the status line
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    std::string_view line(text.data() + start + 1,
                          (end == std::string::npos ? text.size() : end) - start - 1);
    start = end;
    line = trim(line);
    const auto colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    exchange.response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
  }
  if (auto declared = exchange.response.header("Content-Length"))
    exchange.declared_length = content_length(*declared);
  return {};
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::create(HttpClientOptions options) {
  if (!is_valid_header_value(options.user_agent)) return std::unexpected(network_error("invalid user agent"));
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  // Before the process's first request, so that WinHTTP finds its security calls in line.
  (void)windows::put_tls_calls_in_line();
  const std::wstring agent = windows::to_wide(client->options_.user_agent);
  // The system's proxy settings (automatic configuration where the system has it).
  HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (session == nullptr) {
    session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (session == nullptr) return std::unexpected(network_error("cannot open a WinHTTP session"));
  client->pool_->session = session;
  // TLS 1.2 and 1.3; a system without TLS 1.3 refuses the pair and gets TLS 1.2 alone.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      return std::unexpected(network_error("cannot require TLS 1.2"));
    }
  }
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  if (client->options_.ca_bundle) {
    auto bundle = windows::CaBundle::load(*client->options_.ca_bundle);
    if (!bundle) return std::unexpected(network_error(bundle.error()));
    client->pool_->ca_bundle = std::move(*bundle);
  }
  return client;
}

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

// Opens the request and sends it with its headers and body; on success the reply head has
// arrived and is in `exchange.response`.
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
  for (const auto& header : request.headers) {
    if (!is_valid_header_name(header.name) || !is_valid_header_value(header.value)) {
      return std::unexpected(network_error("invalid header"));
    }
  }
  const bool secure = url->scheme == "https";
  exchange.secure = secure;
  std::string host = url->host;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const std::wstring wide_host = windows::to_wide(host);
  Completion& completion = *exchange.completion;
  completion.host = wide_host;
  completion.ca_bundle = secure ? ca_bundle : nullptr;
  exchange.connect_timeout = options.connect_timeout;
  exchange.read_timeout = options.read_timeout;
  if (const auto total = request.total_timeout ? request.total_timeout : options.total_timeout) {
    exchange.deadline.at = Clock::now() + *total;
  }

  // The serialised form of the parsed address is what is sent, never the caller's text.
  std::string target = url->path;
  if (url->query) target += "?" + *url->query;
  const auto port = url_port_or_default(*url);
  exchange.connection = InternetHandle(WinHttpConnect(
      session, wide_host.c_str(), static_cast<INTERNET_PORT>(port.value_or(secure ? 443 : 80)), 0));
  if (exchange.connection.h == nullptr)
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  const std::wstring path = windows::to_wide(target);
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
    WinHttpCloseHandle(handle);
    delete context;
    return std::unexpected(network_error("cannot follow the request"));
  }
  completion.request.store(handle);

  if (completion.ca_bundle) {
    // The bundle replaces the system's roots: WinHTTP's own check of the authority and the name
    // is off, and the callback checks the chain and the name before anything is sent.
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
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
  exchange.arm();
  const std::string_view body = request.body.value_or(std::string_view{});
  // Until the request has been sent, its connection (and any handshake it needs) is made.
  std::unique_lock<std::mutex> turn;
  if (secure) turn = windows::take_handshake_turn();
  if (!WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0)) {
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  }
  auto waited = exchange.wait(exchange.connect_timeout + exchange.read_timeout, stop);
  if (turn.owns_lock()) turn.unlock();
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::Network);
  }

  exchange.set_step_timeouts();
  exchange.arm();
  if (HINTERNET h = exchange.request(); h == nullptr || !WinHttpReceiveResponse(h, nullptr)) {
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  }
  waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::Network);
  }
  return read_head(exchange);
}

// Reads the next piece of the body into the buffer: 0 at its end. The piece is what has arrived,
// never more: a WinHTTP read may wait until it has filled the whole buffer (Wine's does), which
// would hold back what came before a stall until the sender goes on, so each read first waits
// for some of the body and then asks for no more than is there.
[[nodiscard]] std::expected<std::size_t, HttpError> read_piece(Exchange& exchange,
                                                               std::span<std::uint8_t> buffer,
                                                               const std::function<bool()>* stop) {
  if (exchange.deadline.passed()) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "the operation timed out", exchange.response.status});
  }
  HINTERNET request = exchange.request();
  if (request == nullptr) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "the request was closed", exchange.response.status});
  }
  const auto cut_off = [&] {
    return std::unexpected(HttpError{HttpFailureKind::BodyRead, "the connection closed before the body ended",
                                     exchange.response.status});
  };
  exchange.set_step_timeouts();
  Completion& c = *exchange.completion;
  exchange.arm();
  if (!WinHttpQueryDataAvailable(request, nullptr)) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, winhttp_error_text(GetLastError()), exchange.response.status});
  }
  auto waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::BodyRead);
  }
  DWORD ready = 0;
  {
    std::lock_guard held(c.lock);
    ready = c.bytes;
  }
  if (ready == 0) {  // the body's end
    if (exchange.declared_length && exchange.received < *exchange.declared_length) return cut_off();
    return 0;
  }
  const std::size_t want = std::min<std::size_t>({buffer.size(), std::size_t{1} << 20, std::size_t{ready}});
  {
    std::lock_guard held(c.lock);
    if (c.buffer.size() < want) c.buffer.resize(want);
  }
  request = exchange.request();
  exchange.arm();
  if (request == nullptr || !WinHttpReadData(request, c.buffer.data(), static_cast<DWORD>(want), nullptr)) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, winhttp_error_text(GetLastError()), exchange.response.status});
  }
  waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::BodyRead);
  }
  DWORD got = 0;
  {
    std::lock_guard held(c.lock);
    got = std::min<DWORD>(c.bytes, static_cast<DWORD>(want));
    std::memcpy(buffer.data(), c.buffer.data(), got);
    SecureZeroMemory(c.buffer.data(), got);  // a reply may hold secrets
  }
  exchange.received += got;
  if (got == 0 && exchange.declared_length && exchange.received < *exchange.declared_length) return cut_off();
  return static_cast<std::size_t>(got);
}

// A kept connection that its server closed as the request went out ends before any reply (Wine
// reads the end as a malformed reply). A request that changes nothing is then sent again: WinHTTP
// has dropped that connection, and the next try takes another kept one or a new one.
bool dropped_on_a_kept_connection(const HttpRequest& request, Exchange& exchange) {
  if (request.method != HttpMethod::Get && request.method != HttpMethod::Head) return false;
  if (exchange.completion->connected_anew.load() || exchange.response.status != 0) return false;
  const DWORD error = exchange.step_error();
  return error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE || error == ERROR_WINHTTP_CONNECTION_ERROR;
}

// Every kept connection of a host can have been closed at once (a server's idle limit).
constexpr int kTriesOnKeptConnections = 3;

// Starts the request in `exchange` (made anew for each try) until it is sent and answered, or
// fails otherwise than on a kept connection that was dropped.
template <class MakeExchange>
[[nodiscard]] std::expected<void, HttpError> start_answered(
    HINTERNET session, const std::shared_ptr<windows::CaBundle>& ca_bundle, const HttpRequest& request,
    const HttpClientOptions& options, MakeExchange&& make_exchange, const std::function<bool()>* stop) {
  for (int tried = 1;; ++tried) {
    Exchange& exchange = make_exchange();
    auto started = start(session, ca_bundle, request, options, exchange, stop);
    if (started || tried == kTriesOnKeptConnections || !dropped_on_a_kept_connection(request, exchange))
      return started;
  }
}

}  // namespace

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  std::optional<Exchange> made;
  if (auto started = start_answered(
          pool_->session, pool_->ca_bundle, request, options_, [&]() -> Exchange& { return made.emplace(); },
          nullptr);
      !started) {
    return std::unexpected(started.error());
  }
  Exchange& exchange = *made;
  const long status = exchange.response.status;
  if (request.method == HttpMethod::Head) return std::move(exchange.response);
  const std::size_t limit = request.body_limit.value_or(options_.body_limit);
  if (exchange.declared_length && *exchange.declared_length > limit) {
    return std::unexpected(HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
  }
  std::string& body = exchange.response.body;
  std::uint8_t piece[65'536];
  while (true) {
    auto got = read_piece(exchange, piece, nullptr);
    if (!got) {
      wipe_string(body);  // a partial body may hold secrets of the reply
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    if (body.size() + *got > limit) {
      SecureZeroMemory(piece, sizeof piece);
      wipe_string(body);
      return std::unexpected(
          HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
    }
    body.append(reinterpret_cast<const char*>(piece), *got);
  }
  SecureZeroMemory(piece, sizeof piece);
  return std::move(exchange.response);
}

struct HttpStream::State {
  Exchange exchange;
  bool ended = false;
};

HttpStream::HttpStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpStream::~HttpStream() = default;

const HttpResponse& HttpStream::head() const noexcept { return state_->exchange.response; }

std::expected<std::size_t, HttpError> HttpStream::read(std::span<std::uint8_t> buffer,
                                                       const std::function<bool()>& stop) {
  State& s = *state_;
  if (buffer.empty() || s.ended) return 0;
  if (stop && stop()) {
    s.ended = true;
    s.exchange.completion->close_request();
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "stopped by the reader", s.exchange.response.status});
  }
  auto got = read_piece(s.exchange, buffer, stop ? &stop : nullptr);
  if (!got || *got == 0) s.ended = true;
  return got;
}

std::expected<std::unique_ptr<HttpStream>, HttpError> HttpClient::open(
    const HttpRequest& request, const std::function<bool()>& stop) const {
  std::unique_ptr<HttpStream::State> state;
  const auto make_state = [&]() -> Exchange& {
    state = std::make_unique<HttpStream::State>();
    return state->exchange;
  };
  if (auto started = start_answered(pool_->session, pool_->ca_bundle, request, options_, make_state,
                                    stop ? &stop : nullptr);
      !started) {
    return std::unexpected(started.error());
  }
  state->ended = request.method == HttpMethod::Head;
  return std::make_unique<HttpStream>(std::move(state));
}

}  // namespace qlm::platform
