#pragma once
// The control listener of the fake network: plain HTTP on 127.0.0.1, JSON in and out. Generic
// routes reach every registered service by name; a service adds its own routes under /NAME/.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fakes/fake_service.hpp"

namespace httplib {
class Server;
}

namespace qlm::fakes::network {

// A control route's answer: the HTTP status and a JSON body (null for none).
struct ControlAnswer {
  int status = 200;
  nlohmann::json body;
};
using ControlRoute = std::function<ControlAnswer(const nlohmann::json& body)>;

class ControlServer {
 public:
  ControlServer();
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Registers a service: /script, /requests and /clear reach it by this name.
  void add_service(const std::string& name, FakeService& service);
  // A POST route of a service, at /NAME/ROUTE.
  void add_route(const std::string& name, const std::string& route, ControlRoute handler);

  // Starts serving; answers the address ("http://127.0.0.1:PORT").
  std::string start();
  void stop();

 private:
  FakeService* service(const nlohmann::json& body) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::map<std::string, FakeService*> services_;
  std::map<std::string, ControlRoute> routes_;
};

}  // namespace qlm::fakes::network
