#pragma once
// The runtime commands: verify_installed_runtime, check_runtime_update, install_runtime_update.
#include <functional>
#include <vector>

#include "framework/command.hpp"
#include "servers/server_resolution.hpp"
#include "updates/runtime_parts.hpp"

namespace qlm::commands {

// What the commands work with; the defaults are the launcher's own (tests hand in fakes).
struct RuntimeCommandParts {
  std::function<updates::RuntimeParts(fw::App&)> runtime = [](fw::App& app) {
    return updates::default_runtime_parts(&app);
  };
  std::function<servers::ResolvedServer()> active_server = [] { return servers::active_server(); };
};

std::vector<fw::CommandDecl> runtime_commands(RuntimeCommandParts parts = {});

}  // namespace qlm::commands
