#include "launch/process/session_log_mirror.hpp"

#include "app/session_log_hook.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/logs/session_logs.hpp"
#include "launch/process/running_game.hpp"

namespace qlm::launch {
namespace {

class SessionLogMirror final : public app::SessionLogSink {
 public:
  bool is_launch_code(std::string_view code) const override { return launch::is_launch_code(code); }
  std::optional<std::filesystem::path> session_log_path() const override {
    return launch::session_log_path();
  }
  void append_session_log(const std::filesystem::path& folder, std::string_view text) const override {
    (void)launch::append_session_log(folder, text);
  }
};

}  // namespace

void install_session_log_mirror() {
  // Read by threads that may still log while the process ends: never destroyed.
  static const auto* mirror = new SessionLogMirror;
  (void)app::install_session_log_sink(mirror);
}

}  // namespace qlm::launch
