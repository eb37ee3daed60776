#include "platform/http/http_client.hpp"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/credentials/secret_text.hpp"
#include "platform/http/header_rules.hpp"
#include "platform/url.hpp"
#include "platform/windows/http/ca_bundle_check.hpp"
#include "platform/windows/wide_text.hpp"

// The one HTTP transport on WinHTTP: the same rules as the libcurl form (no redirects, TLS 1.2
// or newer, the system's proxy settings, the same time limits and body limits), in WinHTTP's
// synchronous mode. The session keeps connections per host between calls.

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
    case ERROR_WINHTTP_TIMEOUT: return "the operation timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset or closed";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name cannot be resolved";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the TLS connection failed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's reply is malformed";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "the operation was cancelled";
    default: return "WinHTTP " + windows::error_text(code);
  }
}

HttpError network_error(std::string message) { return HttpError{HttpFailureKind::Network, std::move(message), 0}; }

const wchar_t* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return L"GET";
    case HttpMethod::Post: return L"POST";
    case HttpMethod::Put: return L"PUT";
    case HttpMethod::Delete: return L"DELETE";
    case HttpMethod::Head: return L"HEAD";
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
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The time left of the exchange's limit, as WinHTTP's time-out of the next step: the step's own
// limit, or less when the whole exchange must end sooner.
struct Deadline {
  std::optional<Clock::time_point> at;
  bool passed() const { return at && Clock::now() >= *at; }
  int bound(std::chrono::milliseconds step) const {
    auto limit = step;
    if (at) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Clock::now());
      limit = std::min(limit, std::max(left, std::chrono::milliseconds(1)));
    }
    return static_cast<int>(std::min<std::int64_t>(limit.count(), 0x7FFFFFFF));
  }
};

// One request in flight: its handles, the deadline, and what the certificate check found.
struct Exchange {
  InternetHandle connection;
  InternetHandle request;
  Deadline deadline;
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds read_timeout{};
  std::shared_ptr<windows::CaBundle> ca_bundle;
  std::wstring host;
  bool certificate_refused = false;
  HttpResponse response;
  // The declared body length, and what of it has arrived: a body that ends short is cut off.
  std::optional<std::uint64_t> declared_length;
  std::uint64_t received = 0;

  void set_step_timeouts() const {
    const int connect = deadline.bound(connect_timeout);
    const int read = deadline.bound(read_timeout);
    WinHttpSetTimeouts(request.h, connect, connect, read, read);
    DWORD head = static_cast<DWORD>(read);
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
  }
};

// Before the request leaves (the TLS handshake done), a bundle of the caller's decides whether
// the server is trusted; a refused server gets nothing, headers included.
void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange->ca_bundle) return;
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  const bool have = WinHttpQueryOption(handle, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size);
  const bool trusted = have && exchange->ca_bundle->trusts(certificate, exchange->host);
  if (certificate != nullptr) CertFreeCertificateContext(certificate);
  if (!trusted) {
    exchange->certificate_refused = true;
    WinHttpCloseHandle(std::exchange(exchange->request.h, nullptr));
  }
}

std::optional<std::uint64_t> content_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

std::expected<void, HttpError> read_head(Exchange& exchange) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(exchange.request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::unexpected(network_error("the reply has no status"));
  }
  exchange.response.status = static_cast<long>(status);
  size = 0;
  WinHttpQueryHeaders(exchange.request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(exchange.request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  raw.resize(size / sizeof(wchar_t));
  const std::string text = narrow_header(raw);
  std::size_t start = text.find('\n');  // after the status line
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    std::string_view line(text.data() + start + 1, (end == std::string::npos ? text.size() : end) - start - 1);
    start = end;
    line = trim(line);
    const auto colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    exchange.response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
  }
  if (auto declared = exchange.response.header("Content-Length")) exchange.declared_length = content_length(*declared);
  return {};
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::create(HttpClientOptions options) {
  if (!is_valid_header_value(options.user_agent)) return std::unexpected(network_error("invalid user agent"));
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  const std::wstring agent = windows::to_wide(client->options_.user_agent);
  // The system's proxy settings (automatic configuration where the system has it).
  HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) {
    session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session == nullptr) return std::unexpected(network_error("cannot open a WinHTTP session"));
  client->pool_->session = session;
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // systems without TLS 1.3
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

// Opens the request and sends it with its headers and body; on success the reply head has
// arrived and is in `exchange.response`.
std::expected<void, HttpError> start(HINTERNET session, const std::shared_ptr<windows::CaBundle>& ca_bundle,
                                     const HttpRequest& request, const HttpClientOptions& options,
                                     Exchange& exchange) {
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
  std::string host = url->host;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  exchange.host = windows::to_wide(host);
  exchange.ca_bundle = secure ? ca_bundle : nullptr;
  exchange.connect_timeout = options.connect_timeout;
  exchange.read_timeout = options.read_timeout;
  if (const auto total = request.total_timeout ? request.total_timeout : options.total_timeout) {
    exchange.deadline.at = Clock::now() + *total;
  }

  // The serialised form of the parsed address is what is sent, never the caller's text.
  std::string target = url->path;
  if (url->query) target += "?" + *url->query;
  const auto port = url_port_or_default(*url);
  exchange.connection = InternetHandle(WinHttpConnect(session, exchange.host.c_str(),
                                                      static_cast<INTERNET_PORT>(port.value_or(secure ? 443 : 80)), 0));
  if (exchange.connection.h == nullptr) return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  const std::wstring path = windows::to_wide(target);
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (secure) flags |= WINHTTP_FLAG_SECURE;
  exchange.request = InternetHandle(WinHttpOpenRequest(exchange.connection.h, method_name(request.method), path.c_str(),
                                                       nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (exchange.request.h == nullptr) return std::unexpected(network_error(winhttp_error_text(GetLastError())));

  if (exchange.ca_bundle) {
    // The bundle replaces the system's roots: WinHTTP's own check of the authority and the name
    // is off, and the callback checks the chain and the name before anything is sent.
    DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    WinHttpSetOption(exchange.request.h, WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&exchange);
    WinHttpSetOption(exchange.request.h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    if (WinHttpSetStatusCallback(exchange.request.h, on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
      return std::unexpected(network_error("cannot check the server certificate"));
    }
  }
  DWORD no_cookies = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
  WinHttpSetOption(exchange.request.h, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);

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
      !WinHttpAddRequestHeaders(exchange.request.h, lines.text.c_str(), static_cast<DWORD>(lines.text.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return std::unexpected(network_error("invalid header"));
  }

  exchange.set_step_timeouts();
  const std::string_view body = request.body.value_or(std::string_view{});
  const BOOL sent = WinHttpSendRequest(exchange.request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                       body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                                       static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0);
  if (exchange.certificate_refused) return std::unexpected(network_error("the server certificate is not trusted"));
  if (!sent) return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  exchange.set_step_timeouts();
  if (!WinHttpReceiveResponse(exchange.request.h, nullptr)) {
    return std::unexpected(network_error(winhttp_error_text(GetLastError())));
  }
  return read_head(exchange);
}

// Reads the next piece of the body into the buffer: 0 at its end.
std::expected<std::size_t, HttpError> read_piece(Exchange& exchange, std::span<std::uint8_t> buffer) {
  if (exchange.deadline.passed()) {
    return std::unexpected(HttpError{HttpFailureKind::BodyRead, "the operation timed out", exchange.response.status});
  }
  exchange.set_step_timeouts();
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  if (!WinHttpReadData(exchange.request.h, buffer.data(), want, &got)) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, winhttp_error_text(GetLastError()), exchange.response.status});
  }
  exchange.received += got;
  if (got == 0 && exchange.declared_length && exchange.received < *exchange.declared_length) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "the connection closed before the body ended", exchange.response.status});
  }
  return static_cast<std::size_t>(got);
}

}  // namespace

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  Exchange exchange;
  if (auto started = start(pool_->session, pool_->ca_bundle, request, options_, exchange); !started) {
    return std::unexpected(started.error());
  }
  const long status = exchange.response.status;
  if (request.method == HttpMethod::Head) return std::move(exchange.response);
  const std::size_t limit = request.body_limit.value_or(options_.body_limit);
  if (exchange.declared_length && *exchange.declared_length > limit) {
    return std::unexpected(HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
  }
  std::string& body = exchange.response.body;
  std::uint8_t piece[65'536];
  while (true) {
    auto got = read_piece(exchange, piece);
    if (!got) {
      wipe_string(body);  // a partial body may hold secrets of the reply
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    if (body.size() + *got > limit) {
      SecureZeroMemory(piece, sizeof piece);
      wipe_string(body);
      return std::unexpected(HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
    }
    body.append(reinterpret_cast<const char*>(piece), *got);
  }
  SecureZeroMemory(piece, sizeof piece);
  return std::move(exchange.response);
}

struct HttpStream::State {
  Exchange exchange;
  bool ended = false;
  // WinHTTP's reads block: while one waits, a watcher asks the reader's stop question every
  // tenth of a second, and a stop closes the request, which ends the waiting read.
  std::mutex lock;
  std::condition_variable wake;
  const std::function<bool()>* asked = nullptr;
  bool stopped = false;
  bool quit = false;
  std::thread watcher;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    {
      std::lock_guard held(lock);
      quit = true;
    }
    wake.notify_all();
    if (watcher.joinable()) watcher.join();
  }

  void watch() {
    std::unique_lock held(lock);
    while (!quit) {
      wake.wait_for(held, std::chrono::milliseconds(100));
      if (quit || asked == nullptr || stopped || !(*asked)()) continue;
      stopped = true;
      if (exchange.request.h != nullptr) WinHttpCloseHandle(std::exchange(exchange.request.h, nullptr));
    }
  }
};

HttpStream::HttpStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpStream::~HttpStream() = default;

const HttpResponse& HttpStream::head() const noexcept { return state_->exchange.response; }

std::expected<std::size_t, HttpError> HttpStream::read(std::span<std::uint8_t> buffer,
                                                      const std::function<bool()>& stop) {
  State& s = *state_;
  const auto stopped = [&] {
    s.ended = true;
    return std::unexpected(HttpError{HttpFailureKind::BodyRead, "stopped by the reader", s.exchange.response.status});
  };
  if (buffer.empty() || s.ended) return 0;
  if (stop && stop()) return stopped();
  if (stop) {
    std::lock_guard held(s.lock);
    if (!s.watcher.joinable()) s.watcher = std::thread([&s] { s.watch(); });
    s.asked = &stop;
  }
  auto got = read_piece(s.exchange, buffer);
  {
    std::lock_guard held(s.lock);
    s.asked = nullptr;
    if (s.stopped) return stopped();
  }
  if (got && *got == 0) s.ended = true;
  return got;
}

std::expected<std::unique_ptr<HttpStream>, HttpError> HttpClient::open(const HttpRequest& request) const {
  auto state = std::make_unique<HttpStream::State>();
  if (auto started = start(pool_->session, pool_->ca_bundle, request, options_, state->exchange); !started) {
    return std::unexpected(started.error());
  }
  state->ended = request.method == HttpMethod::Head;
  return std::make_unique<HttpStream>(std::move(state));
}

}  // namespace qlm::platform
