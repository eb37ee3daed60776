#pragma once
// The bridge to the play flow's game session log. The play flow installs it once when it is built;
// until then nothing is mirrored. Implementations must be callable from any thread.
#include <filesystem>
#include <optional>
#include <string_view>

namespace qlm::app {

class SessionLogSink {
 public:
  virtual ~SessionLogSink() = default;
  // Whether a coded-error line of this code is mirrored (the play flow's launch code table).
  virtual bool is_launch_code(std::string_view code) const = 0;
  // The folder of the current game session, when one is open.
  virtual std::optional<std::filesystem::path> session_log_path() const = 0;
  // Appends one line (sanitised and timestamped by the sink) to that folder's launcher.log.
  virtual void append_session_log(const std::filesystem::path& folder, std::string_view text) const = 0;
};

// Fills the process-wide slot; a second filling is discarded and answers false.
bool install_session_log_sink(const SessionLogSink* sink);
// The installed sink, or null.
const SessionLogSink* session_log_sink();

}  // namespace qlm::app
