#pragma once
// One command call as the framework hands it to the dispatcher.
#include <string>

#include "framework/json.hpp"
#include "framework/reply.hpp"

namespace qlm::fw {

class App;

struct Invocation {
  std::string command;       // as the page sent it
  std::string window_label;  // known from the channel the call arrived on, never from the page
  Json args = Json::object();
  bool bytes_payload = false;  // the page sent raw bytes instead of a JSON object
  ReplyPtr reply;
  App* app = nullptr;
};

}  // namespace qlm::fw
