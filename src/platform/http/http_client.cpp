/*
 * Carries out one blocking HTTP exchange per send() on a libcurl easy handle borrowed from a
 * shared pool. send() checks and builds the header lines, sets the options and runs the transfer;
 * meanwhile curl calls on_header, on_body and on_progress, which work on one Exchange on send()'s
 * stack. A callback ends the transfer early through its return value, and send() turns the flags
 * left in the Exchange into an HttpError. Concurrent calls meet in the pool, whose mutex guards
 * the idle list.
 */
#include "platform/http/http_client.hpp"

#include "platform/credentials/secret_text.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qlm::platform {

// A handle in use is in no list: it belongs to the call that acquired it until release().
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
    // Made outside the lock, so other calls need not wait for it; the result may be null.
    return curl_easy_init();
  }

  void release(CURL* handle) {
    // The reset drops options that point into the finished call's stack but keeps live
    // connections. It needs no lock, as the handle still belongs to this caller.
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

bool ascii_iequals(std::string_view a, std::string_view b) {
  // Folds only A to Z, whatever the locale; texts of different lengths are unequal.
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool is_valid_header_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, is_token_char);
}

// Wipes the header lines handed to curl (they may carry a bearer) before freeing them.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() {
    for (curl_slist* node = list; node != nullptr; node = node->next) {
      // Unlike a plain memset before a free, sodium_memzero is not optimised away.
      sodium_memzero(node->data, std::strlen(node->data));
    }
    curl_slist_free_all(list);
  }
  bool append(std::string line) {
    // curl copies the line, so this one can be wiped at once. On failure it returns null and
    // leaves the old list intact, so list is replaced only after the check and the destructor
    // still frees the earlier lines.
    curl_slist* next = curl_slist_append(list, line.c_str());
    sodium_memzero(line.data(), line.size());
    if (next == nullptr) {
      return false;
    }
    list = next;
    return true;
  }
};

// State of one transfer, reached by the callbacks through their user pointer; it must outlive
// curl_easy_perform.
struct Exchange {
  CURL* handle = nullptr;
  std::chrono::steady_clock::duration idle_limit{};
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t uploaded = 0;
  bool request_started = false;
  std::size_t limit = 0;
  bool head_only = false;
  bool head_complete = false;
  bool too_large = false;
  HttpResponse response;
};

// Called once per complete header line, the blank line that closes a head included. Returning
// anything but the full length aborts the transfer.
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
    // An interim 1xx head is passed over, so a timeout after it still counts as having no reply
    // head.
    if (status >= 200 || status < 100) {
      exchange->head_complete = true;
      // Stays -1 when the reply declares no length; on_body then measures the body as it arrives.
      // A HEAD reply may declare the length of a body it does not send, so it is exempt. With a
      // limit of 1000, a declared 1000 passes and 1001 is refused.
      curl_off_t declared = -1;
      curl_easy_getinfo(exchange->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      if (!exchange->head_only && declared >= 0 && static_cast<std::uint64_t>(declared) > exchange->limit) {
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
  // "ETag: abc " is stored as "ETag" and "abc"; a header with nothing after the colon is kept with
  // an empty value.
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
  // Checked before appending, so the body never grows past the limit: with 900 bytes held and a
  // limit of 1000, a piece of 100 fits and one of 101 ends the transfer.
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
  // curl calls this even while no data moves, which is how silence gets noticed.
  auto* exchange = static_cast<Exchange*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (!exchange->request_started) {
    // The connection (TLS included) is the connect timeout's business.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(exchange->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0) {
      return 0;
    }
    exchange->request_started = true;
    // The idle clock starts afresh here, so time spent connecting does not count as silence.
    exchange->last_activity = now;
  }
  // Arriving data resets the clock in on_header and on_body; sent data shows only here, as a
  // changed running total, so a long upload is not taken for silence.
  if (uploaded != exchange->uploaded) {
    exchange->uploaded = uploaded;
    exchange->last_activity = now;
  }
  return now - exchange->last_activity > exchange->idle_limit ? 1 : 0;
}

}  // namespace

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequals(key, name)) {
      // The view points into headers, so it must not be used once they change or the response is
      // gone.
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

bool is_valid_header_value(std::string_view value) noexcept {
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::create(HttpClientOptions options) {
  static std::once_flag curl_ready;
  static CURLcode init_result = CURLE_OK;
  // Runs once per process; the result is kept, so after a failure every later create() reports it
  // too.
  std::call_once(curl_ready, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_result != CURLE_OK) {
    return std::unexpected(HttpError{HttpFailureKind::Network, curl_easy_strerror(init_result)});
  }
  // Checked here because send() passes the user agent to curl without another look.
  if (!is_valid_header_value(options.user_agent)) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "invalid user agent"});
  }
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  // Prove that a handle can be made now rather than failing on every later call.
  CURL* probe = client->pool_->acquire();
  if (probe == nullptr) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot create a transfer handle"});
  }
  // The probe is not wasted: it waits in the idle list for a send() to pick up.
  client->pool_->release(probe);
  return client;
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  // Declared before give_back and so destroyed after it: the handle forgets its pointer to the
  // list before the lines are wiped and freed.
  HeaderList headers;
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
  // A name with nothing after the colon makes curl leave that header out; otherwise it may send
  // "Expect: 100-continue" with larger bodies and wait for the interim reply.
  headers.append("Expect:");

  CURL* handle = pool_->acquire();
  if (handle == nullptr) {
    return std::unexpected(HttpError{HttpFailureKind::Network, "cannot create a transfer handle"});
  }
  // Returns the handle to the pool on every way out below, errors included.
  struct Return {
    Pool& pool;
    CURL* handle;
    ~Return() { pool.release(handle); }
  } give_back{*pool_, handle};

  Exchange exchange;
  exchange.handle = handle;
  exchange.limit = request.body_limit.value_or(options_.body_limit);
  exchange.head_only = request.method == HttpMethod::Head;
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  // An address with any other scheme fails the transfer and comes back as a Network error.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, options_.allow_plain_http ? "http,https" : "https");
  // A 3xx reply goes to the caller as it stands.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_bundle) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, options_.ca_bundle->c_str());
  }
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  exchange.idle_limit = options_.read_timeout;
  if (const auto total = request.total_timeout ? request.total_timeout : options_.total_timeout) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total->count()));
  } else {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);  // a pooled handle may carry an earlier limit
  }
  // curl calls the progress function only with NOPROGRESS off, and the idle limit depends on that
  // function.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);

  const std::string_view body = request.body.value_or(std::string_view{});
  switch (request.method) {
    case HttpMethod::Get:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      break;
    // Nothing to choose here: sends_body is true for every Post, and the block below sets the
    // method.
    case HttpMethod::Post:
      break;
    case HttpMethod::Put:
      // Replaces only the method word; the body still travels through the POST options below.
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case HttpMethod::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (sends_body) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // curl does not copy this buffer, so request.body must stay valid until the transfer ends. A
    // null pointer would make curl ask a read callback for the data, hence the "" for an empty
    // body; the explicit size lets a body contain zero bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  const CURLcode result = curl_easy_perform(handle);
  if (exchange.too_large || result != CURLE_OK) {
    // A partial body may hold secrets of the reply; it is dropped wiped.
    wipe_string(exchange.response.body);
    long status = 0;
    // Until a final head is complete the status stays 0, even if an interim reply was seen.
    if (exchange.head_complete) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Tested before the curl result, because a callback's refusal reaches this point as an
    // ordinary write error.
    if (exchange.too_large) {
      return std::unexpected(HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
    }
    // curl's own detail is preferred; the generic text for the code serves when it wrote none. An
    // idle abort is reported as Network before the head is complete and as BodyRead after it.
    std::string message = error_text[0] != '\0' ? error_text : curl_easy_strerror(result);
    return std::unexpected(HttpError{exchange.head_complete ? HttpFailureKind::BodyRead : HttpFailureKind::Network,
                                     message, exchange.head_complete ? status : 0});
  }
  // Any completed exchange counts as success, a 404 or 500 included; judging the status is left to
  // the caller.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.response.status);
  return std::move(exchange.response);
}

}  // namespace qlm::platform
