/*
 * Turns JSON POSTs into calls on the registered fake services. start() fills routes_ with the
 * generic handlers, then installs one catch-all handler that looks up the request's path, parses
 * its body and sends the route's ControlAnswer back. Neither map has a lock, so services and
 * routes are added before start(). services_ keeps plain pointers, so each service must outlive
 * the serving, which ends when stop() has joined the thread.
 */
#include "control_server.hpp"

#include <httplib.h>

namespace qlm::fakes::network {

namespace {

ControlAnswer refuse(const std::string& why) { return {400, nlohmann::json{{"error", why}}}; }

// A missing key, a value that is not a string and a body that is not an object all give the
// fallback, without throwing.
std::string text_or(const nlohmann::json& body, const char* key, std::string fallback) {
  auto found = body.find(key);
  return found != body.end() && found->is_string() ? found->get<std::string>() : fallback;
}

nlohmann::json request_json(const RecordedRequest& r) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : r.headers) headers[name] = value;
  // With exceptions off, text that is not JSON comes back discarded and is reported as null under
  // "json"; "body" still holds the raw text.
  auto parsed = nlohmann::json::parse(r.body, nullptr, false);
  return {{"method", r.method}, {"path", r.path},
          {"target", r.target}, {"headers", headers},
          {"body", r.body},     {"json", parsed.is_discarded() ? nlohmann::json() : parsed}};
}

}  // namespace

ControlServer::ControlServer() : server_(std::make_unique<httplib::Server>()) {}

ControlServer::~ControlServer() { stop(); }

void ControlServer::add_service(const std::string& name, FakeService& service) { services_[name] = &service; }

void ControlServer::add_route(const std::string& name, const std::string& route, ControlRoute handler) {
  // "account" and "players" give "/account/players"; adding the same path again replaces its
  // handler.
  routes_["/" + name + "/" + route] = std::move(handler);
}

FakeService* ControlServer::service(const nlohmann::json& body) const {
  auto found = services_.find(text_or(body, "service", ""));
  return found == services_.end() ? nullptr : found->second;
}

std::string ControlServer::start() {
  // {"service","method","path","status","body" (JSON or text),"headers","delayMs"}: one reply,
  // used before the route's own handler.
  routes_["/script"] = [this](const nlohmann::json& body) {
    FakeService* target = service(body);
    if (!target) return refuse("unknown service");
    FakeReply reply;
    reply.status = body.value("status", 200);
    // A string is sent as its bare text, other JSON as its dump; absent or null keeps FakeReply's
    // own body.
    if (auto b = body.find("body"); b != body.end() && !b->is_null()) {
      reply.body = b->is_string() ? b->get<std::string>() : b->dump();
    }
    if (auto h = body.find("headers"); h != body.end() && h->is_object()) {
      for (const auto& [name, value] : h->items()) reply.headers.emplace_back(name, value.get<std::string>());
    }
    reply.delay = std::chrono::milliseconds(body.value("delayMs", 0));
    target->script(text_or(body, "method", "GET"), text_or(body, "path", "/"), std::move(reply));
    return ControlAnswer{200, nullptr};
  };
  // {"service", optional "method" and "path"}: the requests the service received, oldest first.
  routes_["/requests"] = [this](const nlohmann::json& body) {
    FakeService* target = service(body);
    if (!target) return refuse("unknown service");
    // "method" narrows the list only together with "path"; alone it is ignored.
    const auto list = body.contains("path")
                          ? target->requests_to(text_or(body, "method", "GET"), text_or(body, "path", "/"))
                          : target->requests();
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : list) out.push_back(request_json(r));
    return ControlAnswer{200, out};
  };
  routes_["/clear"] = [this](const nlohmann::json& body) {
    FakeService* target = service(body);
    if (!target) return refuse("unknown service");
    target->clear_requests();
    return ControlAnswer{200, nullptr};
  };
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    auto route = routes_.find(req.path);
    ControlAnswer answer{404, nlohmann::json{{"error", "no such control route"}}};
    if (route != routes_.end()) {
      // An empty body counts as {}, so routes without arguments can be posted bare.
      auto body = nlohmann::json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
      answer = body.is_discarded() ? refuse("body is not JSON") : route->second(body);
    }
    res.status = answer.status;
    res.set_content(answer.body.dump(), "application/json");
  });
  // Binding before the thread starts makes the port known here, ready for the returned address.
  const int port = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return "http://127.0.0.1:" + std::to_string(port);
}

void ControlServer::stop() {
  // Not joinable means never started or already stopped, so the destructor may follow an explicit
  // stop().
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

}  // namespace qlm::fakes::network
