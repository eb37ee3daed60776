#pragma once
// A framework plug-in: initialised in registration order; may serve "plugin:NAME|command" calls.
#include <optional>
#include <string_view>

#include "framework/invocation.hpp"

namespace qlm::fw {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual void init(App& /*app*/) {}
  // The exit sequence begins (once per run, on the main thread): work that would outlive the
  // loop stops here.
  virtual void exiting(App& /*app*/) {}
  // Handles `command` (the part after "|"); returns false when the plug-in has no such command.
  // `scope` is the grant's scope id.
  virtual bool handle(App& /*app*/, std::string_view /*command*/, Invocation& /*inv*/,
                      std::optional<int> /*scope*/) {
    return false;
  }
};

}  // namespace qlm::fw
