#pragma once
// Hashes a file on a thread of its own while a transfer writes it, trailing the writer: the
// writer reports how far it has written, and the hasher reads those bytes back (from the page
// cache, just written) in 256 KiB steps. It wakes once per MiB written, not per piece, so the
// hash costs the transfer neither its time nor a buffer per piece.
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/sha256_stream.hpp"
#include "platform/unique_fd.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::files {

class TrailingHash {
 public:
  // Continues `hash`, which holds the file's first `from` bytes.
  TrailingHash(platform::NativeFile fd, std::uint64_t from, platform::Sha256Stream hash);
  ~TrailingHash();
  TrailingHash(const TrailingHash&) = delete;
  TrailingHash& operator=(const TrailingHash&) = delete;

  // The file now holds its bytes up to `to`.
  void written(std::uint64_t to);
  // Waits until every byte up to the last `written` is hashed; the digest, or the read error.
  [[nodiscard]] std::expected<feed::Digest, std::error_code> finish();

 private:
  void run();

  platform::NativeFile fd_;
  platform::Sha256Stream hash_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t hashed_;
  std::uint64_t written_;
  std::uint64_t signalled_;
  bool finishing_ = false;
  bool stopping_ = false;
  std::error_code error_;
  std::thread worker_;
};

}  // namespace qlm::files
