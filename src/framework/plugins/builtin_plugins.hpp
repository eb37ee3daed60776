#pragma once
// The plug-ins the launcher registers, in the framework's own terms.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/plugin.hpp"
#include "platform/instance_channel.hpp"

namespace qlm::fw {

// Hands a second start's command line to the running instance. With a channel address, the first
// start listens there (platform/instance_channel.hpp: only this user's starts reach it); a later start
// that reaches it sends its arguments and working directory and ends with exit code 0.
// A second start's command line as its message carries it.
struct HandOverMessage {
  std::vector<std::string> args;
  std::string cwd;
};
std::optional<HandOverMessage> parse_hand_over(const std::string& text);

class SingleInstancePlugin final : public Plugin {
 public:
  using Callback = std::function<void(App&, std::vector<std::string> args, std::string cwd)>;
  explicit SingleInstancePlugin(Callback on_second_instance) : callback_(std::move(on_second_instance)) {}
  SingleInstancePlugin(Callback on_second_instance, std::string channel_path,
                       std::vector<std::string> own_args)
      : callback_(std::move(on_second_instance)),
        channel_path_(std::move(channel_path)),
        own_args_(std::move(own_args)) {}
  ~SingleInstancePlugin() override;
  std::string_view name() const override { return "single-instance"; }
  void init(App& app) override;
  // Listening ends when the exit begins: a start from then on finds no one to hand over to and
  // starts itself once this launcher's install lock is free.
  void exiting(App& app) override;
  const Callback& callback() const { return callback_; }

 private:
  void serve(App& app);
  bool take(App& app, const std::string& text);
  std::mutex turn_mutex_;
  std::condition_variable turn_done_;
  bool stopping_ = false;
  Callback callback_;
  std::string channel_path_;
  std::vector<std::string> own_args_;
  std::unique_ptr<platform::InstanceListener> listener_;
  std::thread thread_;
};

// Opens addresses with the system's handler, only those in the grant's scope.
class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle(App& app, std::string_view command, Invocation& inv, std::optional<int> scope) override;
};

// Native message and folder dialogs.
class DialogPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
};

// Which windows keep their size and place across runs, and in which file.
class WindowStatePlugin final : public Plugin {
 public:
  WindowStatePlugin(std::set<std::string> excluded_labels, std::string file_name = ".window-state.json")
      : excluded_(std::move(excluded_labels)), file_name_(std::move(file_name)) {}
  std::string_view name() const override { return "window-state"; }
  bool tracks(const std::string& label) const { return !excluded_.contains(label); }
  const std::string& file_name() const { return file_name_; }

 private:
  std::set<std::string> excluded_;
  std::string file_name_;
};

// The self-updater's check ("plugin:updater|check" with an optional `timeout` in milliseconds):
// the newer version the update endpoint offers, or null. Its endpoint and key come from the
// context's updater settings (updater.hpp).
class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }
  bool handle(App& app, std::string_view command, Invocation& inv, std::optional<int> scope) override;
};

// True when `url` matches one pattern of `patterns` (a trailing `/*` admits every path below).
bool url_in_scope(const std::vector<std::string>& patterns, std::string_view url);

}  // namespace qlm::fw
