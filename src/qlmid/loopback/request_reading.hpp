#pragma once
// Reading one browser request on a loopback listener, shared by its receivers.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "qlmid/loopback/loopback_listener.hpp"

namespace qlm::qlmid {

inline constexpr std::size_t read_chunk = 2'048;

// A wait on a connection is cut in slices, so one whose wait has ended lets go soon.
inline constexpr auto read_slice = std::chrono::milliseconds(100);

// Reads at most `chunk` bytes at a time until `done` holds for the bytes; false when the
// connection is to be dropped unanswered (cap reached, wait ended, deadline, failed read).
template <class Done>
bool read_phase(platform::SocketHandle fd, std::string& bytes, std::size_t cap, Deadline deadline,
                const WaitState& state, Done done, std::size_t chunk = read_chunk) {
  char buffer[read_chunk];
  chunk = std::min(chunk, read_chunk);
  while (!done(bytes)) {
    if (bytes.size() >= cap) return false;
    if (state.load() != WaitOutcome::Waiting) return false;
    if (!set_receive_deadline(fd, std::min(deadline, std::chrono::steady_clock::now() + read_slice)))
      return false;
    auto want = std::min(chunk, cap - bytes.size());
    auto n = platform::receive_some(fd, buffer, want);
    if (n < 0 && platform::receive_timed_out()) continue;
    if (n <= 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Every byte compared, whatever differs, so the time taken says nothing about the state.
inline bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace qlm::qlmid
