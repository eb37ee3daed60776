/*
 * Scans a starter's output for its start line, then drains the rest whether or not the line was
 * found. Both entry points share the scan and differ only in what they do with its result.
 */
#include "launch/adapters/start_signal.hpp"

#include <string_view>

#include "launch/adapters/adapter_records.hpp"

namespace qlm::launch {
namespace {

constexpr std::string_view kStartLine = "game-started";

// One read; 0 at the end or on an error.
std::size_t read_some(platform::NativeFile fd, char* buffer, std::size_t size) {
  return platform::read_native_file(fd, buffer, size).value_or(0);
}

bool find_start_line(platform::NativeFile fd) {
  std::string line;
  std::size_t other_lines = 0;
  for (;;) {
    char byte = 0;
    if (read_some(fd, &byte, 1) != 1) return false;
    if (byte != '\n') {
      // The limit counts a trailing carriage return too; the start line needs 13 bytes at most.
      if (line.size() == kStartLineLimit) return false;
      line.push_back(byte);
      continue;
    }
    std::string_view text(line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text == kStartLine) return true;
    line.clear();
    // Empty lines count as well. An unfinished last line is never compared, because the read fails
    // before its line feed.
    if (++other_lines == kStartLinesBeforeGiveUp) return false;
  }
}

void drain(platform::NativeFile fd) {
  char buffer[4096];
  while (read_some(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

bool read_start_signal(platform::NativeFile fd) {
  const bool seen = find_start_line(fd);
  drain(fd);
  return seen;
}

void watch_game_started(platform::NativeFile fd, const std::string& game_id,
                        const std::function<bool()>& job_active) {
  if (find_start_line(fd)) {
    const auto* hook = game_hook_slots().game_started.get();
    // An empty `job_active` counts as no live job, so the hook is not called.
    if (hook && job_active && job_active()) (*hook)(game_id);
  }
  drain(fd);
}

}  // namespace qlm::launch
