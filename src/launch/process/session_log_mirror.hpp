#pragma once
// The launcher's log writers mirror into the running game's session log through the frame's
// session-log sink: core errors of the launch codes and exit-log lines.
namespace qlm::launch {

// Installs the sink once; later calls do nothing.
void install_session_log_mirror();

}  // namespace qlm::launch
