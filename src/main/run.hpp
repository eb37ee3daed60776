#pragma once
#include <memory>

#include "framework/app.hpp"
#include "framework/dispatcher.hpp"

namespace qlm::main {
// Registers the plug-ins, the setup step, the card scheme and the command handler, in that order.
void configure_builder(fw::Builder& builder, std::shared_ptr<const fw::Dispatcher> dispatcher);

// The process: builder with its plug-ins, the application context built on its own thread, the
// backend, then the event loop until exit. Returns the exit code.
int run(int argc, char** argv);
}  // namespace qlm::main
