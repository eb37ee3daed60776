/*
 * Checks a release against the expected channel, stopping at the first fault; an empty file list
 * passes, and a file's size is not looked at.
 */
#include "play/direct/runtime_release.hpp"

namespace qlm::play {
namespace {

bool is_hex_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Both slashes separate parts, so "a\..\b" splits into "a", ".." and "b" and is refused at the
// second part, whichever slash the server used.
bool is_relative_path(std::string_view p) {
  if (p.empty() || p.size() > 512 || p.front() == '/' || p.front() == '\\') return false;
  std::size_t start = 0;
  while (start <= p.size()) {
    const auto end = p.find_first_of("/\\", start);
    const auto part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool check_channel_release(const RuntimeRelease& release, std::string_view channel) {
  if (release.channel != channel || release.version.empty() || release.version.size() > 64) return false;
  if (release.files.size() > 4096) return false;
  for (const auto& f : release.files)
    if (!is_relative_path(f.path) || !is_hex_digest(f.sha256)) return false;
  return true;
}

}  // namespace qlm::play
