#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/app.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw {
namespace {

// Sends the command line to a running instance; false when none listens.
bool hand_over(const std::string& address, const std::vector<std::string>& args) {
  std::error_code ec;
  Json message{{"args", args}, {"cwd", platform::path_utf8(std::filesystem::current_path(ec))}};
  return platform::send_to_instance(address, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

SingleInstancePlugin::~SingleInstancePlugin() {
  if (listener_) listener_->stop();
  if (thread_.joinable()) thread_.join();
}

void SingleInstancePlugin::init(App& app) {
  if (channel_path_.empty()) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (hand_over(channel_path_, own_args_)) {
      std::fflush(nullptr);
      // The running instance has the command line; this start ends here, as a second start does.
      std::_Exit(0);
    }
    auto listener = platform::InstanceListener::listen(channel_path_);
    if (!listener) {
      // Another start took the channel first: hand over to that one.
      if (listener.error().failure == platform::InstanceListener::Failure::in_use) continue;
      app.log("single instance: cannot listen: " + listener.error().message);
      return;
    }
    listener_ = std::move(*listener);
    thread_ = std::thread([this, &app] { serve(app); });
    return;
  }
}

void SingleInstancePlugin::serve(App& app) {
  while (auto text = listener_->next()) {
    Json message = Json::parse(*text, nullptr, false);
    std::vector<std::string> args;
    std::string cwd;
    bool valid = message.is_object() && message.contains("args") && message["args"].is_array();
    if (valid) {
      for (const auto& a : message["args"]) {
        if (!a.is_string()) {
          valid = false;
          break;
        }
        args.push_back(a.get<std::string>());
      }
      if (auto c = message.find("cwd"); c != message.end() && c->is_string()) cwd = c->get<std::string>();
    }
    if (!valid || !callback_) continue;
    app.post_main([this, &app, args = std::move(args), cwd = std::move(cwd)]() mutable {
      callback_(app, std::move(args), std::move(cwd));
    });
  }
}

}  // namespace qlm::fw
