#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/setup_app.hpp"
#include "framework/app.hpp"
#include "framework/dispatcher.hpp"

namespace qlm::main {
// The launcher's setup plan: every subsystem's entry filled. `args` as for configure_builder.
std::shared_ptr<app::SetupPlan> launcher_setup_plan(const std::vector<std::string>& args);

// Registers the plug-ins, the setup step, the card scheme and the command handler, in that order.
// `args` is the process's command line (program path first); without it there is no hand-over
// channel and no first-run argument.
void configure_builder(fw::Builder& builder, std::shared_ptr<const fw::Dispatcher> dispatcher,
                       std::vector<std::string> args = {});

// The process: builder with its plug-ins, the application context built on its own thread, the
// backend, then the event loop until exit. Returns the exit code.
int run(std::vector<std::string> args);
}  // namespace qlm::main
