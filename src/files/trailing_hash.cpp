/*
 * Runs a worker thread that reads a growing file back and feeds it to a running SHA-256. The
 * writer's calls move `written_` forward and the worker moves `hashed_` after it; both sit under
 * one mutex and share one condition variable. finish() lifts the wake threshold, so the tail
 * shorter than one step is hashed too.
 */
#include "files/trailing_hash.hpp"

#include <memory>

#include "platform/file_at.hpp"
#include "platform/named_thread.hpp"

namespace qlm::files {
namespace {

constexpr std::uint64_t kWakeStep = 1'048'576;
constexpr std::size_t kReadStep = 262'144;

}  // namespace

TrailingHash::TrailingHash(platform::NativeFile fd, std::uint64_t from, platform::Sha256Stream hash)
    : fd_(fd), hash_(std::move(hash)), hashed_(from), written_(from), signalled_(from), worker_([this] {
        run();
      }) {}

TrailingHash::~TrailingHash() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void TrailingHash::written(std::uint64_t to) {
  std::lock_guard lock(mutex_);
  written_ = to;
  // With writes of 300,000 bytes from 0, the fourth call reaches 1,200,000 and is the first to
  // notify.
  if (written_ - signalled_ >= kWakeStep) {
    signalled_ = written_;
    changed_.notify_all();
  }
}

std::expected<feed::Digest, std::error_code> TrailingHash::finish() {
  std::unique_lock lock(mutex_);
  finishing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return hashed_ == written_ || error_; });
  if (error_) return std::unexpected(error_);
  // The worker touches `hash_` only while `hashed_` is behind, so here it belongs to this thread.
  return hash_.finish();
}

void TrailingHash::run() {
  platform::name_this_thread("trailing-hash");
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadStep);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || error_ || (written_ > hashed_ && (finishing_ || written_ - hashed_ >= kWakeStep));
    });
    if (stopping_ || error_) return;
    const std::uint64_t from = hashed_;
    const std::uint64_t to = written_;
    // Reading and hashing run unlocked, so the writer is not held up by them.
    lock.unlock();
    std::uint64_t at = from;
    std::error_code failed;
    while (at < to) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadStep, to - at));
      const auto n = platform::read_at(fd_, {buffer.get(), want}, at);
      if (!n || *n == 0) {
        // A read of zero bytes before `to` means the file is shorter than reported, which counts
        // as an I/O error.
        failed = !n ? n.error() : std::make_error_code(std::errc::io_error);
        break;
      }
      hash_.update({buffer.get(), *n});
      at += *n;
    }
    lock.lock();
    hashed_ = at;
    if (failed) error_ = failed;
    changed_.notify_all();
  }
}

}  // namespace qlm::files
