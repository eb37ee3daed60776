#include "app/log_writer.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "app/log_text.hpp"
#include "app/session_log_hook.hpp"
#include "platform/data_folders.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"

#ifndef QLM_APP_VERSION
#define QLM_APP_VERSION "0.0.68"
#endif

namespace qlm::app {
namespace {

// One lock per log file makes rotate-and-append a unit, so two writers that both see the file
// over the threshold never rotate twice (which would drop the generation just made). Threads
// nobody joins log while the process ends (the exit bound's line may come just as the teardown
// finishes), so the table is never destroyed.
std::mutex& file_lock(const std::filesystem::path& path) {
  static auto* table_lock = new std::mutex;
  static auto* locks = new std::map<std::filesystem::path, std::mutex>;
  std::lock_guard guard(*table_lock);
  return (*locks)[path];
}

}  // namespace

std::string current_log_timestamp() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return format_log_timestamp(0, 0);
  const auto secs = duration_cast<seconds>(since);
  const auto ms = duration_cast<milliseconds>(since - secs);
  return format_log_timestamp(secs.count(), static_cast<std::uint32_t>(ms.count()));
}

namespace {

void mirror_to_session(std::string_view text) {
  const SessionLogSink* sink = session_log_sink();
  if (sink == nullptr) return;
  if (auto folder = sink->session_log_path()) sink->append_session_log(*folder, text);
}

}  // namespace

std::optional<std::filesystem::path> log_folder() {
  auto local = platform::local_data_dir();
  if (!local) return std::nullopt;
  return *local / "QUILLMOR" / "Logs";
}

void append_log_file(std::string_view file_name, std::string_view text, bool rotate) {
  const auto folder = log_folder();
  if (!folder) return;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return;
  const std::filesystem::path path = *folder / platform::utf8_path(file_name);
  std::string line = "[";
  line.append(current_log_timestamp());
  line.append("] ");
  line.append(text);
  line.push_back('\n');

  std::lock_guard guard(file_lock(path));
  if (rotate) {
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kLogRotateBytes) {
      std::filesystem::path rotated = path;
      rotated += ".1";
      std::filesystem::remove(rotated, ec);
      std::filesystem::rename(path, rotated, ec);
    }
  }
  (void)platform::append_plain_file(path, line, false, platform::LastLink::follow);
}

void append_launcher_log(std::string_view text) {
  append_log_file(kLauncherLog, sanitize_log_text(redact_log_secrets(text)), true);
}

void launcher_log(std::string_view message) {
  std::string text = "[overlay] hub " QLM_APP_VERSION " ";
  text.append(message);
  append_launcher_log(text);
}

void log_exit_event(std::string_view text) {
  append_log_file(kExitLog, text, false);
  mirror_to_session(text);
}

void log_exit_stage(std::string_view stage, std::string_view detail) {
  std::string text = "shutdown stage=";
  text.append(stage);
  text.push_back(' ');
  text.append(detail);
  log_exit_event(text);
}

}  // namespace qlm::app
