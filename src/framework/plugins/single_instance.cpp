#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/app.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "platform/json_read.hpp"
#include "platform/named_thread.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw {
namespace {

// Sends the command line to a running instance and waits a few seconds for its answer.
platform::HandOver hand_over(const std::string& address, const std::vector<std::string>& args) {
  std::error_code ec;
  Json message{{"args", args}, {"cwd", platform::path_utf8(std::filesystem::current_path(ec))}};
  return platform::send_to_instance(address, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A launcher holds the channel but does not take the command line (it hangs or is stopped): say
// so rather than end as if the window had been brought back.
[[noreturn]] void unanswered() {
  std::fprintf(stderr,
               "[launcher] another launcher of this install is running but did not answer within %d s; "
               "this start ends\n",
               platform::kHandOverSeconds);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

SingleInstancePlugin::~SingleInstancePlugin() {
  {
    std::lock_guard lock(turn_mutex_);
    stopping_ = true;
  }
  turn_done_.notify_all();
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
    if (handed == platform::HandOver::unanswered) unanswered();
    auto listener = platform::InstanceListener::listen(channel_path_);
    if (!listener) {
      // Another start took the channel first: hand over to that one.
      if (listener.error().failure == platform::InstanceListener::Failure::in_use) continue;
      // Another start is making its listener and does not go on: it is held still, as a
      // launcher that does not answer is.
      if (listener.error().failure == platform::InstanceListener::Failure::busy) unanswered();
      app.log("single instance: cannot listen: " + listener.error().message);
      return;
    }
    listener_ = std::move(*listener);
    thread_ = std::thread([this, &app] { serve(app); });
    return;
  }
}

std::optional<HandOverMessage> parse_hand_over(const std::string& text) {
  Json message = platform::read_ordered_json(text).value_or(Json());
  if (!message.is_object() || !message.contains("args") || !message["args"].is_array()) return std::nullopt;
  HandOverMessage out;
  for (const auto& a : message["args"]) {
    if (!a.is_string()) return std::nullopt;
    out.args.push_back(a.get<std::string>());
  }
  if (auto c = message.find("cwd"); c != message.end() && c->is_string()) out.cwd = c->get<std::string>();
  return out;
}

void SingleInstancePlugin::exiting(App& /*app*/) {
  {
    std::lock_guard lock(turn_mutex_);
    stopping_ = true;
  }
  turn_done_.notify_all();
  if (listener_) listener_->stop();
}

bool SingleInstancePlugin::take(App& app, const std::string& text) {
  auto message = parse_hand_over(text);
  if (!message || !callback_) return false;
  // The hand-over runs on the main loop, and only its run is a receipt: a loop that hangs, or a
  // launcher that is ending, leaves the second start unanswered instead of told all is well.
  struct Turn {
    bool started = false;
    bool done = false;
    bool abandoned = false;
  };
  auto turn = std::make_shared<Turn>();
  app.post_main([this, &app, turn, message = std::move(*message)]() mutable {
    {
      std::lock_guard lock(turn_mutex_);
      if (turn->abandoned || stopping_) return;
      turn->started = true;
    }
    callback_(app, std::move(message.args), std::move(message.cwd));
    {
      std::lock_guard lock(turn_mutex_);
      turn->done = true;
    }
    turn_done_.notify_all();
  });
  std::unique_lock lock(turn_mutex_);
  // A little past the second start's own wait, so a silent loop reads as one to it.
  turn_done_.wait_for(lock, std::chrono::seconds(platform::kHandOverSeconds + 1),
                      [&] { return turn->done || (stopping_ && !turn->started); });
  if (!turn->started) turn->abandoned = true;
  return turn->done;
}

void SingleInstancePlugin::serve(App& app) {
  platform::name_this_thread("qlm-instance");
  while (listener_->next([this, &app](const std::string& text) { return take(app, text); })) {
  }
}

}  // namespace qlm::fw
