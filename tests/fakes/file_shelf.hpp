#pragma once
// Files served by their SHA-256, whole or as one byte range ("Range: bytes=FIRST-LAST" answers
// 206 with its Content-Range), with scripted faults per file: a dropped connection, a stall, a
// declared length longer than the body, bytes beyond the declared end, a whole-file answer or a
// wrong Content-Range to a range request, a file that changed, any status, a redirect. The
// content host and the module host's base-game files both serve from one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_service.hpp"

namespace qlm::fakes {

class FileShelf {
 public:
  enum class FaultKind {
    DropAfter,          // send `bytes` bytes of the body, then drop the connection
    StallAt,            // wait `wait` once `bytes` bytes of the body are out
    DeclareLonger,      // declare `bytes` more than the body, send the body, then drop
    ExtraBytes,         // declare and send `bytes` bytes beyond the file's (or range's) end
    WholeForRange,      // answer a range request with 200 and the whole file
    WrongContentRange,  // answer a range request with a range that starts one byte later
    Changed,            // serve the file with its first byte changed
    Status,             // answer `status` (with `retry_after` as Retry-After when set), no body
    Redirect,           // answer 302 to the same path on this host
    Trickle,            // send the body `bytes` bytes at a time, waiting `wait` before each piece
    HeadStall,          // wait `wait` before the reply's head goes out
  };
  struct Fault {
    FaultKind kind = FaultKind::Status;
    std::uint64_t bytes = 0;
    std::chrono::milliseconds wait{0};
    int status = 0;
    std::string retry_after;
  };
  using Range = std::pair<std::uint64_t, std::uint64_t>;

  static Fault drop_after(std::uint64_t bytes) { return make(FaultKind::DropAfter, bytes); }
  static Fault stall_at(std::uint64_t bytes, std::chrono::milliseconds wait) {
    Fault f = make(FaultKind::StallAt, bytes);
    f.wait = wait;
    return f;
  }
  // A server slow to answer at all: nothing, not even the status line, for `wait`.
  static Fault head_stall(std::chrono::milliseconds wait) {
    Fault f = make(FaultKind::HeadStall);
    f.wait = wait;
    return f;
  }
  // A slow line: the transfer moves at a steady, measurable pace.
  static Fault trickle(std::uint64_t bytes, std::chrono::milliseconds wait) {
    Fault f = make(FaultKind::Trickle, bytes);
    f.wait = wait;
    return f;
  }
  static Fault declare_longer(std::uint64_t bytes) { return make(FaultKind::DeclareLonger, bytes); }
  static Fault extra_bytes(std::uint64_t bytes) { return make(FaultKind::ExtraBytes, bytes); }
  static Fault whole_for_range() { return make(FaultKind::WholeForRange); }
  static Fault wrong_content_range() { return make(FaultKind::WrongContentRange); }
  static Fault changed() { return make(FaultKind::Changed); }
  static Fault redirect() { return make(FaultKind::Redirect); }
  static Fault status(int code, std::string retry_after = {}) {
    Fault f = make(FaultKind::Status);
    f.status = code;
    f.retry_after = std::move(retry_after);
    return f;
  }

  FileShelf();
  ~FileShelf();

  // Serves the bytes under their SHA-256, which it answers (lower-case hex).
  std::string add(std::string bytes);
  // Serves a file from disk under the given digest, read as it is sent (files of any size).
  void add_file(const std::string& sha256, const std::filesystem::path& path);
  // Queued for the file: each request of it takes the next fault, if any.
  void fault(const std::string& sha256, Fault fault);
  // Ends every stall now waiting and lets later ones pass at once (a test that is done with one).
  void end_stalls();
  // Holds every transfer of the file once it has sent the file's first `offset` bytes, until
  // release_holds(): a transfer that surely cannot end while the test acts, whatever the load.
  void hold_at(const std::string& sha256, std::uint64_t offset);
  // Transfers waiting at a hold now.
  [[nodiscard]] std::size_t held() const;
  // Lets the held transfers go on and removes every hold.
  void release_holds();
  // Requests of the file so far.
  [[nodiscard]] unsigned requests(const std::string& sha256) const;
  // Body bytes handed out for the file so far.
  [[nodiscard]] std::uint64_t bytes_sent(const std::string& sha256) const;

  // The answer to a GET of the file; `self_url` is where a redirect points.
  FakeReply answer(const RecordedRequest& request, const std::string& sha256, const std::string& self_url);

  static std::optional<Range> parse_range(const std::string& value, std::uint64_t size);

 private:
  struct Content;
  static Fault make(FaultKind kind, std::uint64_t bytes = 0) {
    Fault f;
    f.kind = kind;
    f.bytes = bytes;
    return f;
  }
  struct Stalls;
  std::shared_ptr<Stalls> stalls_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Content>> contents_;
  std::map<std::string, std::deque<Fault>> faults_;
  std::map<std::string, unsigned> requests_;
  std::map<std::string, std::uint64_t> holds_;
};

}  // namespace qlm::fakes
