#pragma once
// What the running instance does when the launcher is started again.
#include <string>
#include <vector>

#include "framework/app.hpp"

namespace qlm::app {

// `args` is the second start's command line, the program path first. Exactly one further
// argument "--first-run=gravewind" records a first-run request and raises `first-run`; in every
// case the main window comes to the front, or is rebuilt when it is gone.
void on_second_instance(fw::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace qlm::app
