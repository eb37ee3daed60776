#include "platform/http/http_client.hpp"

#include "platform/credentials/secret_text.hpp"
#include "platform/http/header_rules.hpp"
#include "platform/url.hpp"

#include <curl/curl.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace qlm::platform {

struct HttpClient::Pool {
  std::mutex mutex;
  std::vector<CURL*> idle;  // easy handles keep their connection cache between calls

  CURL* acquire() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* handle = idle.back();
        idle.pop_back();
        return handle;
      }
    }
    return curl_easy_init();
  }

  void release(CURL* handle) {
    curl_easy_reset(handle);
    std::lock_guard lock(mutex);
    idle.push_back(handle);
  }

  ~Pool() {
    for (CURL* handle : idle) {
      curl_easy_cleanup(handle);
    }
  }
};

namespace {

// Wipes the header lines handed to curl (they may carry a bearer) before freeing them.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() {
    for (curl_slist* node = list; node != nullptr; node = node->next) {
      sodium_memzero(node->data, std::strlen(node->data));
    }
    curl_slist_free_all(list);
  }
  bool append(std::string line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    sodium_memzero(line.data(), line.size());
    if (next == nullptr) {
      return false;
    }
    list = next;
    return true;
  }
};

struct Exchange {
  CURL* handle = nullptr;
  std::chrono::steady_clock::duration idle_limit{};
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t uploaded = 0;
  bool request_started = false;
  bool idle_timed_out = false;  // the read timeout ended it (curl only says "Callback aborted")
  bool secure = false;
  // The socket of a new connection while it is made, and whether it reached its peer: curl's own
  // connect time counts the TLS handshake in, so a time-out cannot tell the two apart by it.
  curl_socket_t socket = CURL_SOCKET_BAD;
  bool reached_peer = false;
  std::size_t limit = 0;
  bool head_only = false;
  bool head_complete = false;
  bool too_large = false;
  HttpResponse response;
  // Streams: the body goes into the reader's buffer, and what does not fit waits in `pending`
  // (at most one piece from curl); a further piece pauses the transfer until the next read.
  bool streaming = false;
  std::span<std::uint8_t> target;
  std::size_t delivered = 0;
  std::string pending;
  std::size_t pending_offset = 0;
  bool paused = false;
};

// What a transfer keeps alive while curl runs it: the header lines and a copy of the body, both
// wiped when it goes (they may carry a bearer or a password).
struct Prepared {
  HeaderList headers;
  std::string url;  // the address as sent
  std::string body;
  char error_text[CURL_ERROR_SIZE] = {};
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() { sodium_memzero(body.data(), body.size()); }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->last_activity = std::chrono::steady_clock::now();
  const std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new reply head (after an interim 1xx one): start over.
    exchange->response.headers.clear();
    return length;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  if (line.empty()) {
    long status = 0;
    curl_easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 || status < 100) {
      exchange->head_complete = true;
      curl_off_t declared = -1;
      curl_easy_getinfo(exchange->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      if (!exchange->head_only && !exchange->streaming && declared >= 0 &&
          static_cast<std::uint64_t>(declared) > exchange->limit) {
        exchange->too_large = true;
        return 0;  // refuse before reading any of the body
      }
    }
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    return length;
  }
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  exchange->response.headers.emplace_back(std::string(name), std::string(value));
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->last_activity = std::chrono::steady_clock::now();
  const std::size_t length = size * count;
  if (exchange->streaming) {
    if (exchange->pending_offset < exchange->pending.size()) {
      exchange->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t room = exchange->target.size() - exchange->delivered;
    const std::size_t direct = std::min(room, length);
    if (direct > 0) std::memcpy(exchange->target.data() + exchange->delivered, data, direct);
    exchange->delivered += direct;
    exchange->pending.assign(data + direct, length - direct);
    exchange->pending_offset = 0;
    return length;
  }
  if (exchange->response.body.size() + length > exchange->limit) {
    exchange->too_large = true;
    return 0;
  }
  exchange->response.body.append(data, length);
  return length;
}

// Ends the transfer when nothing has moved for the read timeout: while waiting for the head
// and between pieces of the body alike.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto* exchange = static_cast<Exchange*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (!exchange->request_started) {
    if (!exchange->reached_peer && exchange->socket != CURL_SOCKET_BAD) {
      sockaddr_storage peer{};
      socklen_t size = sizeof peer;
      exchange->reached_peer =
          ::getpeername(exchange->socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
    }
    // The connection (TLS included) is the connect timeout's business.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(exchange->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0) {
      return 0;
    }
    exchange->request_started = true;
    exchange->last_activity = now;
  }
  if (uploaded != exchange->uploaded) {
    exchange->uploaded = uploaded;
    exchange->last_activity = now;
  }
  if (now - exchange->last_activity > exchange->idle_limit) {
    exchange->idle_timed_out = true;
    return 1;
  }
  return 0;
}

// Notes the socket of each new connection, for the progress callback to ask whether it reached
// its peer.
int on_socket(void* user, curl_socket_t socket, curlsocktype) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->socket = socket;
  exchange->reached_peer = false;
  return CURL_SOCKOPT_OK;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::create(HttpClientOptions options) {
  static std::once_flag curl_ready;
  static CURLcode init_result = CURLE_OK;
  std::call_once(curl_ready, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_result != CURLE_OK) {
    return std::unexpected(HttpError{HttpFailureKind::Network, curl_easy_strerror(init_result)});
  }
  if (!is_valid_header_value(options.user_agent)) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "invalid user agent"});
  }
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  // Prove that a handle can be made now rather than failing on every later call.
  CURL* probe = client->pool_->acquire();
  if (probe == nullptr) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot create a transfer handle"});
  }
  client->pool_->release(probe);
  return client;
}

namespace {

// Sets up one transfer on the handle: method, headers, body, TLS, timeouts and the callbacks.
[[nodiscard]] std::expected<void, HttpError> prepare(CURL* handle, const HttpRequest& request,
                                                     const HttpClientOptions& options, Exchange& exchange,
                                                     Prepared& prepared) {
  HeaderList& headers = prepared.headers;
  bool has_content_type = false;
  for (const auto& header : request.headers) {
    if (!is_valid_header_name(header.name) || !is_valid_header_value(header.value)) {
      return std::unexpected(HttpError{HttpFailureKind::Network, "invalid header"});
    }
    if (ascii_iequals(header.name, "Content-Type")) {
      has_content_type = true;
    }
    std::string line = header.name;
    line += header.value.empty() ? ";" : ": ";  // "Name;" sends an empty value
    line += header.value;
    if (!headers.append(std::move(line))) {
      return std::unexpected(HttpError{HttpFailureKind::Network, "out of memory"});
    }
  }
  const bool sends_body =
      request.body.has_value() || request.method == HttpMethod::Post || request.method == HttpMethod::Put;
  if (sends_body && !has_content_type) {
    headers.append("Content-Type:");  // keep curl from adding a form content type
  }
  headers.append("Expect:");

  // What goes out is the serialised form of the parsed address, never the caller's text: every
  // check a caller made on the parsed address (its host above all) then holds for the request
  // curl sends, whose own reading of odd text (a "\" before an "@", say) could name another host.
  auto address = parse_url(request.url);
  if (!address || (address->scheme != "https" && address->scheme != "http") || address->host.empty()) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "invalid address"});
  }
  address->fragment.reset();
  prepared.url = address->href();

  exchange.handle = handle;
  exchange.secure = address->scheme == "https";
  exchange.limit = request.body_limit.value_or(options.body_limit);
  exchange.head_only = request.method == HttpMethod::Head;

  curl_easy_setopt(handle, CURLOPT_URL, prepared.url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, prepared.error_text);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, options.allow_plain_http ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_bundle) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_bundle->c_str());
  }
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  exchange.idle_limit = options.read_timeout;
  if (const auto total = request.total_timeout ? request.total_timeout : options.total_timeout) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total->count()));
  }
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, on_socket);
  curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);

  switch (request.method) {
    case HttpMethod::Get:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::Post:
      break;
    case HttpMethod::Put:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case HttpMethod::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (sends_body) {
    prepared.body.assign(request.body.value_or(std::string_view{}));
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, prepared.body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(prepared.body.size()));
  }
  return {};
}

// Where a transfer that ran out of time had stopped, in the words the Windows transport uses: a
// server that never takes the connection, a handshake that never ends and a server that never
// answers are told apart. Curl's own texts say none of it for the read timeout, which ends the
// transfer from its progress callback.
std::string timed_out_text(CURL* handle, const Exchange& exchange) {
  if (exchange.head_complete) return "the operation timed out";
  if (!exchange.idle_timed_out && !exchange.request_started) {
    curl_off_t started = 0;
    curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &started);
    if (started == 0) {
      if (!exchange.reached_peer) return "the operation timed out while connecting";
      return exchange.secure ? "the operation timed out during the TLS handshake"
                             : "the operation timed out before the request was sent";
    }
  }
  return "the operation timed out waiting for the reply";
}

std::string failure_text(CURL* handle, const Exchange& exchange, const Prepared& prepared, CURLcode result) {
  if (exchange.idle_timed_out || result == CURLE_OPERATION_TIMEDOUT) return timed_out_text(handle, exchange);
  return prepared.error_text[0] != '\0' ? prepared.error_text : curl_easy_strerror(result);
}

}  // namespace

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  CURL* handle = pool_->acquire();
  if (handle == nullptr) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot create a transfer handle"});
  }
  struct Return {
    Pool& pool;
    CURL* handle;
    ~Return() { pool.release(handle); }
  } give_back{*pool_, handle};

  Exchange exchange;
  Prepared prepared;
  if (auto ready = prepare(handle, request, options_, exchange, prepared); !ready) {
    return std::unexpected(ready.error());
  }

  const CURLcode result = curl_easy_perform(handle);
  if (exchange.too_large || result != CURLE_OK) {
    // A partial body may hold secrets of the reply; it is dropped wiped.
    wipe_string(exchange.response.body);
    long status = 0;
    if (exchange.head_complete) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (exchange.too_large) {
      return std::unexpected(
          HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
    }
    return std::unexpected(
        HttpError{exchange.head_complete ? HttpFailureKind::BodyRead : HttpFailureKind::Network,
                  failure_text(handle, exchange, prepared, result), status});
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.response.status);
  return std::move(exchange.response);
}

struct HttpStream::State {
  CURL* handle = nullptr;
  CURLM* multi = nullptr;
  bool added = false;
  Exchange exchange;
  Prepared prepared;
  bool done = false;
  CURLcode result = CURLE_OK;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (added) curl_multi_remove_handle(multi, handle);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (handle != nullptr) curl_easy_cleanup(handle);
  }

  bool has_pending() const { return exchange.pending_offset < exchange.pending.size(); }

  // One round of curl's work, then a note of the transfer's end.
  void pump() {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done = true;
        result = message->data.result;
      }
    }
  }

  void wait() { curl_multi_poll(multi, nullptr, 0, 100, nullptr); }

  std::size_t take_pending(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), exchange.pending.size() - exchange.pending_offset);
    std::memcpy(buffer.data(), exchange.pending.data() + exchange.pending_offset, n);
    exchange.pending_offset += n;
    return n;
  }
};

HttpStream::HttpStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpStream::~HttpStream() = default;

const HttpResponse& HttpStream::head() const noexcept { return state_->exchange.response; }

std::expected<std::size_t, HttpError> HttpStream::read(std::span<std::uint8_t> buffer,
                                                       const std::function<bool()>& stop) {
  State& s = *state_;
  if (buffer.empty()) return 0;
  if (s.has_pending()) return s.take_pending(buffer);
  if (!s.done) {
    Exchange& ex = s.exchange;
    ex.target = buffer;
    ex.delivered = 0;
    ex.last_activity = std::chrono::steady_clock::now();  // time spent away from reading is not idle
    if (ex.paused) {
      ex.paused = false;
      curl_easy_pause(s.handle, CURLPAUSE_CONT);  // may hand over the held piece right here
    }
    while (ex.delivered == 0 && !s.has_pending() && !s.done) {
      s.pump();
      if (ex.delivered == 0 && !s.has_pending() && !s.done) {
        if (stop && stop()) {
          // The reader is leaving: the transfer ends here, mid-body.
          ex.target = {};
          s.done = true;
          s.result = CURLE_ABORTED_BY_CALLBACK;
          return std::unexpected(
              HttpError{HttpFailureKind::BodyRead, "stopped by the reader", ex.response.status});
        }
        s.wait();
      }
    }
    ex.target = {};
    if (ex.delivered > 0) return std::exchange(ex.delivered, 0);
    if (s.has_pending()) return s.take_pending(buffer);
  }
  if (s.result != CURLE_OK) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, failure_text(s.handle, s.exchange, s.prepared, s.result)});
  }
  return 0;
}

std::expected<std::unique_ptr<HttpStream>, HttpError> HttpClient::open(
    const HttpRequest& request, const std::function<bool()>& stop) const {
  auto state = std::make_unique<HttpStream::State>();
  state->handle = curl_easy_init();
  state->multi = curl_multi_init();
  if (state->handle == nullptr || state->multi == nullptr) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot create a transfer handle"});
  }
  state->exchange.streaming = true;
  if (auto ready = prepare(state->handle, request, options_, state->exchange, state->prepared); !ready) {
    return std::unexpected(ready.error());
  }
  // Larger pieces from curl: fewer calls per MiB on fast links.
  curl_easy_setopt(state->handle, CURLOPT_BUFFERSIZE, 131'072L);
  if (curl_multi_add_handle(state->multi, state->handle) != CURLM_OK) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot start the transfer"});
  }
  state->added = true;
  while (!state->exchange.head_complete && !state->done) {
    state->pump();
    if (state->exchange.head_complete || state->done) break;
    if (stop && stop()) return std::unexpected(HttpError{HttpFailureKind::Network, "stopped by the caller"});
    state->wait();
  }
  if (!state->exchange.head_complete) {
    const CURLcode result = state->result == CURLE_OK ? CURLE_GOT_NOTHING : state->result;
    return std::unexpected(HttpError{HttpFailureKind::Network,
                                     failure_text(state->handle, state->exchange, state->prepared, result)});
  }
  curl_easy_getinfo(state->handle, CURLINFO_RESPONSE_CODE, &state->exchange.response.status);
  return std::make_unique<HttpStream>(std::move(state));
}

}  // namespace qlm::platform
