#pragma once
// Paths the tests write on either system: an absolute path from its POSIX spelling (on the
// system drive on Windows), and a path as a JSON string, the way the launcher's files hold it
// (Windows paths carry backslashes, which JSON escapes).
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qlm::test {

// "/games/x" on Linux, "C:/games/x" on Windows.
inline std::string rooted(std::string_view posix_path) {
#ifdef _WIN32
  return "C:" + std::string(posix_path);
#else
  return std::string(posix_path);
#endif
}

inline std::string json_quoted(const std::string& text) { return nlohmann::json(text).dump(); }
inline std::string json_quoted(const std::filesystem::path& path) {
  const auto utf8 = path.u8string();
  return json_quoted(std::string(utf8.begin(), utf8.end()));
}

}  // namespace qlm::test
