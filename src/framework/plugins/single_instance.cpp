#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/app.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "platform/json_read.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw {
namespace {

// Sends the command line to a running instance and waits a few seconds for its answer.
platform::HandOver hand_over(const std::string& address, const std::vector<std::string>& args) {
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
    const platform::HandOver handed = hand_over(channel_path_, own_args_);
    if (handed == platform::HandOver::taken) {
      std::fflush(nullptr);
      // The running instance has the command line; this start ends here, as a second start does.
      std::_Exit(0);
    }
    if (handed == platform::HandOver::unanswered) {
      // A launcher holds the channel but does not take the command line (it hangs or is
      // stopped): say so rather than end as if the window had been brought back.
      std::fprintf(stderr,
                   "[launcher] another launcher of this install is running but did not answer within %d s; "
                   "this start ends\n",
                   platform::kHandOverSeconds);
      std::fflush(nullptr);
      std::_Exit(1);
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
    Json message = platform::read_ordered_json(*text).value_or(Json());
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
