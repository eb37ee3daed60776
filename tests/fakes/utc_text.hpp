#pragma once
// The payment fakes' one way of writing a time: UTC, whole seconds, as the service writes them.
#include <chrono>
#include <ctime>
#include <string>

namespace qlm::fakes {

inline std::string utc_text(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The clock's time moved by `offset`.
inline std::string utc_text(std::chrono::seconds offset) {
  return utc_text(std::chrono::system_clock::now() + offset);
}

}  // namespace qlm::fakes
