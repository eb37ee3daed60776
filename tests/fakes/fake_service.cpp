#include "fakes/fake_service.hpp"

#include <httplib.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <stdexcept>

#include "fakes/open_connections.hpp"
#include "fakes/test_certificates.hpp"
#include "framework/elastic_pool.hpp"

namespace {

// A worker for each open connection, started when one arrives with none free and ended after a
// moment idle. A fixed pool of a hundred and more threads per service (a test runs several) made
// every case start and stop hundreds of threads; under Wine each of them passes the loader lock
// and the one Wine server of all the test programs, which starved the services' answers.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  ConnectionWorkers()
      : pool_({"fake-conn-", kMaxConnections, std::chrono::milliseconds(1000),
               qlm::fw::ElasticPool::AtShutdown::run}) {}
  void enqueue(std::function<void()> fn) override { pool_.post(std::move(fn)); }
  void shutdown() override { pool_.shutdown(); }

 private:
  // A test may hold a hundred concurrent callers, each on its own connection.
  static constexpr unsigned kMaxConnections = 160;
  qlm::fw::ElasticPool pool_;
};

// The HTTP library listens with a backlog of 5; a test that opens a hundred connections at once
// would see some refused. Its listening socket is found by its port and given a wider backlog.
void widen_listen_backlog([[maybe_unused]] std::uint16_t port) {
#ifdef _WIN32
  // The Windows build compiles the library itself, with a wide backlog from the start.
#else
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optlen = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
      continue;
    if (ntohs(addr.sin_port) != port) continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) == 0 && listening) {
      ::listen(fd, 1024);
      return;
    }
  }
#endif
}
}  // namespace

namespace qlm::fakes {

namespace {

bool ascii_iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequals(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

FakeReply FakeReply::json(int status, std::string body) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

FakeReply FakeReply::broken(std::string body) {
  FakeReply reply = json(201, std::move(body));
  reply.chunked = true;
  reply.cut_mid_body = true;
  return reply;
}

FakeService::FakeService(Scheme scheme, std::optional<std::chrono::seconds> keep_alive) : scheme_(scheme) {
  if (scheme == Scheme::Https) {
    const auto& certificates = test_certificates();
    auto tls = std::make_unique<httplib::SSLServer>(certificates.server_cert.string().c_str(),
                                                    certificates.server_key.string().c_str());
    if (tls->is_valid()) connections_ = std::make_unique<OpenConnections>(tls->ssl_context());
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) {
    throw std::runtime_error("fake service: server could not be set up");
  }
  // Many idle keep-alive connections must not starve new ones: every connection gets a worker at
  // once, up to a hundred and more.
  server_->new_task_queue = [] { return new ConnectionWorkers(); };
  // A loaded machine may hold a client back for seconds between its handshake and its request,
  // which the library counts against the same keep-alive time: a TLS service, which ends its
  // connections itself when it stops, can wait long. Under Wine a socket shut down from another
  // thread does not wake the worker that waits on it, and the client keeps idle connections after
  // its session is gone, so every stop would wait that time out: there it stays short. (Closing
  // each connection after its answer instead made every request a new handshake, too slow for
  // the install's kill trials.)
#ifdef _WIN32
  const auto usual = std::chrono::seconds(1);
#else
  const auto usual = std::chrono::seconds(connections_ ? 30 : 1);
#endif
  server_->set_keep_alive_timeout(keep_alive.value_or(usual).count());
  // The library's own 5 s bound on a TLS handshake and on each read is far too short for a
  // client starved by a loaded machine (a Wine program's handshake can take that long): the
  // service then drops the connection and the case fails for nothing. Stalls a test wants are
  // scripted faults, never these bounds.
  server_->set_read_timeout(60, 0);
  server_->set_write_timeout(60, 0);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    // Replies go out exactly as scripted: the library would otherwise cut a reply to the
    // request's Range header (or answer 416 for it) by itself. The request object is the
    // server's own, not a constant one.
    const_cast<httplib::Request&>(req).ranges.clear();
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    recorded.target = req.target;
    for (const auto& [key, value] : req.headers) {
      recorded.headers.emplace_back(key, value);
    }
    recorded.body = req.body;
    // Range replies are the fakes' own business: the library would otherwise cut every body
    // to the asked range by itself (the header stays recorded above).
    const_cast<httplib::Request&>(req).ranges.clear();
    FakeReply reply = dispatch(recorded);
    if (reply.delay.count() > 0) {
      std::this_thread::sleep_for(reply.delay);
    }
    res.status = reply.status;
    for (const auto& [key, value] : reply.headers) {
      res.set_header(key, value);
    }
    if (reply.stream && reply.chunked) {
      // Produced until `produce` answers 0, with no length declared.
      auto stream = std::make_shared<FakeReply::Stream>(std::move(*reply.stream));
      res.set_chunked_content_provider(reply.content_type, [stream](size_t offset, httplib::DataSink& sink) {
        std::string piece(64 * 1024, '\0');
        const size_t n = stream->produce(offset, piece.data(), piece.size());
        if (n == 0) {
          sink.done();
          return true;
        }
        return sink.write(piece.data(), n);
      });
    } else if (reply.stream) {
      auto stream = std::make_shared<FakeReply::Stream>(std::move(*reply.stream));
      res.set_content_provider(static_cast<size_t>(stream->length), reply.content_type,
                               [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::string piece(std::min<size_t>(length, 64 * 1024), '\0');
                                 const size_t n = stream->produce(offset, piece.data(), piece.size());
                                 return n > 0 && sink.write(piece.data(), n);
                               });
    } else if (reply.chunked) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      auto stall = reply.stall_mid_body;
      auto sent_half = std::make_shared<bool>(false);
      const bool cut = reply.cut_mid_body;
      res.set_chunked_content_provider(reply.content_type,
                                       [body, stall, sent_half, cut](size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body->size()) {
                                           sink.done();
                                           return true;
                                         }
                                         const size_t half = body->size() / 2;
                                         if (offset >= half && cut) return false;
                                         if (offset >= half && !*sent_half && stall.count() > 0) {
                                           *sent_half = true;
                                           std::this_thread::sleep_for(stall);
                                         }
                                         const size_t end = offset < half ? half : body->size();
                                         const size_t piece = std::min<size_t>(end - offset, 16 * 1024);
                                         return sink.write(body->data() + offset, piece);
                                       });
    } else if (!reply.body.empty()) {
      res.set_content(reply.body, reply.content_type);
    }
  };
  // Every path of every method goes through the route table above.
  server_->Get(".*", serve);
  server_->Post(".*", serve);
  server_->Put(".*", serve);
  server_->Delete(".*", serve);
  server_->Patch(".*", serve);
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    throw std::runtime_error("fake service: cannot bind to 127.0.0.1");
  }
  port_ = static_cast<std::uint16_t>(port);
  widen_listen_backlog(port_);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Bounded, so a listener that never runs fails the test that needed it instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > until)
      throw std::runtime_error("fake service: the listener did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakeService::~FakeService() { stop(); }

void FakeService::stop() {
  server_->stop();
  if (connections_) connections_->end_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::string FakeService::base_url() const {
  return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeService::on(const std::string& method, const std::string& path, FakeHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

void FakeService::on_prefix(const std::string& method, const std::string& prefix, FakeHandler handler) {
  std::lock_guard lock(mutex_);
  prefix_handlers_.emplace_back(Route{method, prefix}, std::move(handler));
}

void FakeService::script(const std::string& method, const std::string& path, FakeReply reply) {
  std::lock_guard lock(mutex_);
  scripted_[{method, path}].push_back(std::move(reply));
}

FakeReply FakeService::dispatch(const RecordedRequest& request) {
  FakeHandler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const Route route{request.method, request.path};
    if (auto queued = scripted_.find(route); queued != scripted_.end() && !queued->second.empty()) {
      FakeReply reply = std::move(queued->second.front());
      queued->second.pop_front();
      return reply;
    }
    if (auto found = handlers_.find(route); found != handlers_.end()) {
      handler = found->second;
    } else {
      for (const auto& [prefix_route, prefix_handler] : prefix_handlers_) {
        if (prefix_route.first == request.method && request.path.starts_with(prefix_route.second)) {
          handler = prefix_handler;
          break;
        }
      }
    }
  }
  if (handler) {
    return handler(request);  // outside the lock: handlers may block or call back in
  }
  return FakeReply::json(404, R"({"code":"NOT_FOUND"})");
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> FakeService::requests_to(const std::string& method,
                                                      const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const auto& request : requests_) {
    if (request.method == method && request.path == path) {
      matching.push_back(request);
    }
  }
  return matching;
}

std::size_t FakeService::count(const std::string& method, const std::string& path) const {
  return requests_to(method, path).size();
}

void FakeService::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace qlm::fakes
