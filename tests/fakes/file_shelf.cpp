/*
 * Answers requests for files by digest, whole or as one range, and bends each answer by the next
 * queued fault. answer() takes the content, fault and hold under the shelf's mutex, settles status
 * and headers, then returns a stream whose lambda produces the body piece by piece later. That
 * lambda shares ownership of the content and of Stalls and does not touch the shelf itself. Stalls
 * has its own mutex, so a waiting transfer does not block calls on the shelf.
 */
#include "fakes/file_shelf.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <span>
#include <stdexcept>
#include <thread>

#include "platform/file_at.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fakes {

// Shared by contents_ and the running streams, so adding a file again under the same digest leaves
// transfers already begun on the old content. The counter is atomic because streams add to it
// without the shelf's mutex.
struct FileShelf::Content {
  std::uint64_t size = 0;
  std::string bytes;        // in memory, or
  platform::UniqueFd file;  // read from disk
  std::atomic<std::uint64_t> sent{0};

  void copy(std::uint64_t offset, char* out, std::size_t n) const {
    if (!file) {
      std::memcpy(out, bytes.data() + offset, n);
      return;
    }
    std::size_t done = 0;
    // A read may give fewer bytes than asked, so the next one starts at offset + done. An error or
    // an early end of the file fills the rest with zeros, which keeps the body at its promised
    // length.
    while (done < n) {
      const auto got = platform::read_at(
          file.get(), std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out) + done, n - done),
          offset + done);
      if (!got || *got == 0) {
        std::memset(out + done, 0, n - done);
        return;
      }
      done += *got;
    }
  }
};

namespace {

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// The whole text must be digits: empty text, "12a", a sign or a value beyond 64 bits gives
// nullopt.
std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes=FIRST-LAST" or "bytes=FIRST-".
std::optional<FileShelf::Range> parse_range_text(const std::string& value, std::uint64_t size) {
  if (!value.starts_with("bytes=")) return std::nullopt;
  const std::string_view bounds(value.data() + 6, value.size() - 6);
  const auto dash = bounds.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = decimal(bounds.substr(0, dash));
  // An open end means the last byte: with size 10, "bytes=4-" gives {4, 9}. "bytes=4-20" stays {4,
  // 20}, as answer() does the clipping.
  auto last = bounds.substr(dash + 1).empty() ? std::optional<std::uint64_t>(size == 0 ? 0 : size - 1)
                                              : decimal(bounds.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return FileShelf::Range{*first, *last};
}

}  // namespace

struct FileShelf::Stalls {
  std::mutex mutex;
  std::condition_variable ended;
  bool over = false;
  // Holds: those waiting since the last release, and the releases so far.
  std::size_t holding = 0;
  std::uint64_t releases = 0;
  void wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    ended.wait_for(lock, limit, [&] { return over; });
  }
  // A hold still ends by itself after a while, so a test that forgets one cannot keep a worker
  // of the service for ever.
  void hold() {
    std::unique_lock lock(mutex);
    // The count at entry tells a release made during this hold from earlier ones, which must not
    // end it.
    const auto since = releases;
    ++holding;
    ended.wait_for(lock, std::chrono::seconds(120), [&] { return over || releases != since; });
    // release() has already set the count to 0 for those it woke. Only a hold ended by time or by
    // end_stalls() takes itself off, or the unsigned count would wrap below zero.
    if (releases == since) --holding;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      ++releases;
      holding = 0;
    }
    ended.notify_all();
  }
};

FileShelf::FileShelf() : stalls_(std::make_shared<Stalls>()) {}

unsigned FileShelf::requests(const std::string& sha256) const {
  std::lock_guard lock(mutex_);
  const auto found = requests_.find(sha256);
  return found == requests_.end() ? 0 : found->second;
}
FileShelf::~FileShelf() { end_stalls(); }

void FileShelf::end_stalls() {
  {
    std::lock_guard lock(stalls_->mutex);
    stalls_->over = true;
  }
  stalls_->ended.notify_all();
}

void FileShelf::hold_at(const std::string& sha256, std::uint64_t offset) {
  std::lock_guard lock(mutex_);
  holds_[sha256] = offset;
}

std::size_t FileShelf::held() const {
  std::lock_guard lock(stalls_->mutex);
  return stalls_->holding;
}

void FileShelf::release_holds() {
  {
    // The holds go before anyone is woken, so a request that comes in after a transfer was let go
    // finds none. This lock is freed before the one in Stalls is taken; the two are never held
    // together.
    std::lock_guard lock(mutex_);
    holds_.clear();
  }
  stalls_->release();
}

std::optional<FileShelf::Range> FileShelf::parse_range(const std::string& value, std::uint64_t size) {
  return parse_range_text(value, size);
}

std::string FileShelf::add(std::string bytes) {
  auto content = std::make_shared<Content>();
  content->size = bytes.size();
  const std::string sha = sha256_hex(bytes);
  content->bytes = std::move(bytes);
  std::lock_guard lock(mutex_);
  contents_[sha] = std::move(content);
  return sha;
}

// The digest is taken as given, without hashing the file. The size is fixed here, while the bytes
// are read during each transfer. A file that cannot be opened throws and leaves the shelf
// unchanged.
void FileShelf::add_file(const std::string& sha256, const std::filesystem::path& path) {
  auto content = std::make_shared<Content>();
  auto folder = platform::open_folder(path.parent_path());
  auto file = folder ? platform::open_file_at(folder->get(), platform::path_utf8(path.filename()),
                                              platform::FileOpen::read)
                     : std::unexpected(folder.error());
  if (!file) throw std::runtime_error("content host: cannot open " + path.string());
  content->file = std::move(*file);
  content->size = std::filesystem::file_size(path);
  std::lock_guard lock(mutex_);
  contents_[sha256] = std::move(content);
}

void FileShelf::fault(const std::string& sha256, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[sha256].push_back(std::move(fault));
}

std::uint64_t FileShelf::bytes_sent(const std::string& sha256) const {
  std::lock_guard lock(mutex_);
  auto found = contents_.find(sha256);
  return found == contents_.end() ? 0 : found->second->sent.load();
}

FakeReply FileShelf::answer(const RecordedRequest& request, const std::string& sha,
                            const std::string& self_url) {
  std::shared_ptr<Content> content;
  std::optional<Fault> fault;
  std::optional<std::uint64_t> hold;
  {
    std::lock_guard lock(mutex_);
    // Counted before the content is looked up, so requests for an unknown digest count too.
    ++requests_[sha];
    if (auto found = holds_.find(sha); found != holds_.end()) hold = found->second;
    if (auto found = contents_.find(sha); found != contents_.end()) content = found->second;
    if (auto queued = faults_.find(sha); queued != faults_.end() && !queued->second.empty()) {
      fault = queued->second.front();
      queued->second.pop_front();
    }
  }
  if (!content) return FakeReply::json(404, R"({"code":"NOT_FOUND"})");
  // Waits with mutex_ free, so other requests are answered meanwhile, then goes on to the normal
  // answer.
  if (fault && fault->kind == FaultKind::HeadStall) stalls_->wait(fault->wait);
  if (fault && fault->kind == FaultKind::Status) {
    FakeReply reply = FakeReply::json(fault->status, "");
    if (!fault->retry_after.empty()) reply.headers.emplace_back("Retry-After", fault->retry_after);
    return reply;
  }
  if (fault && fault->kind == FaultKind::Redirect) {
    FakeReply reply = FakeReply::json(302, "");
    reply.headers.emplace_back("Location", self_url);
    return reply;
  }

  FakeReply reply;
  reply.content_type = "application/octet-stream";
  std::uint64_t first = 0;
  std::uint64_t length = content->size;
  const auto range_header = request.header("Range");
  if (range_header && !(fault && fault->kind == FaultKind::WholeForRange)) {
    const auto range = parse_range_text(*range_header, content->size);
    // Any range of an empty file ends here too, since no first byte lies below size 0.
    if (!range || range->first >= content->size) {
      reply.status = 416;
      reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(content->size));
      return reply;
    }
    first = range->first;
    // For a 10-byte file, "bytes=4-20" is clipped to last byte 9: length 9 - 4 + 1 = 6, shown as
    // "bytes 4-9/10".
    length = std::min(range->second, content->size - 1) - first + 1;
    reply.status = 206;
    std::uint64_t shown = first;
    // Only the header shifts: the same request would show "bytes 5-9/10" over a body that still
    // starts at byte 4.
    if (fault && fault->kind == FaultKind::WrongContentRange) shown += 1;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(shown) + "-" +
                                                    std::to_string(first + length - 1) + "/" +
                                                    std::to_string(content->size));
  }

  std::uint64_t declared = length;
  std::uint64_t body = length;  // bytes actually produced
  std::uint64_t drop_at = UINT64_MAX;
  std::uint64_t stall_at = UINT64_MAX;
  std::chrono::milliseconds stall{0};
  std::uint64_t piece = 0;
  std::chrono::milliseconds pause{0};
  bool changed = false;
  if (fault) {
    switch (fault->kind) {
      case FaultKind::DropAfter:
        drop_at = fault->bytes;
        break;
      case FaultKind::StallAt:
        stall_at = fault->bytes;
        stall = fault->wait;
        break;
      case FaultKind::DeclareLonger:
        // With a length of 100 and 20 more declared, the stream answers 0 at offset 100, so the
        // connection drops with 20 bytes still owed.
        declared = length + fault->bytes;
        drop_at = length;
        break;
      case FaultKind::ExtraBytes:
        // After a range that ends inside the file, the extra bytes are the file's own next ones;
        // past the file's end they are 'x' filler.
        declared = body = length + fault->bytes;
        break;
      case FaultKind::Changed:
        changed = true;
        break;
      case FaultKind::Trickle:
        // A piece of 0 means no trickle, so a fault with 0 bytes is raised to 1.
        piece = std::max<std::uint64_t>(fault->bytes, 1);
        pause = fault->wait;
        break;
      default:
        break;
    }
  }
  // The hold is a place in the file: in this body, where that place falls (its start when the
  // range begins at or past it).
  const std::uint64_t hold_from = hold ? (*hold > first ? *hold - first : 0) : UINT64_MAX;
  // Each reply has its own two flags, so a hold or stall happens once per transfer. They sit
  // behind shared pointers because copies of the lambda must see the same flags.
  auto stalled = std::make_shared<std::atomic<bool>>(false);
  auto held = std::make_shared<std::atomic<bool>>(false);
  auto stalls = stalls_;
  reply.stream = FakeReply::Stream{
      declared, [=](std::uint64_t offset, char* out, std::size_t size) -> std::size_t {
        if (offset >= drop_at || offset >= body) return 0;
        // Waits only when the offset has reached the hold; a piece that would cross it is cut
        // short. A hold at file byte 100 in a range from 40 gives hold_from 60: a call at offset
        // 50 for 100 bytes yields 10, and the next, at 60, waits. The stall below works the same
        // way.
        if (!held->load() && offset >= hold_from) {
          held->store(true);
          stalls->hold();
        } else if (!held->load() && offset + size > hold_from) {
          size = static_cast<std::size_t>(hold_from - offset);  // up to the hold first
        }
        if (!stalled->load() && offset >= stall_at) {
          stalled->store(true);
          stalls->wait(stall);
        } else if (!stalled->load() && offset + size > stall_at) {
          size = static_cast<std::size_t>(stall_at - offset);  // up to the stall point first
        }
        if (piece > 0) {
          std::this_thread::sleep_for(pause);
          size = static_cast<std::size_t>(std::min<std::uint64_t>(size, piece));
        }
        // The check at the top keeps offset below both limits, so neither subtraction can wrap.
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>({size, drop_at - offset, body - offset}));
        const std::uint64_t file_offset = first + offset;
        const std::uint64_t real =
            file_offset >= content->size ? 0 : std::min<std::uint64_t>(n, content->size - file_offset);
        content->copy(file_offset, out, static_cast<std::size_t>(real));
        std::memset(out + real, 'x', n - real);
        // XOR with a non-zero value always alters the byte. A range that starts after the file's
        // first byte comes out unchanged.
        if (changed && file_offset == 0 && n > 0) out[0] = static_cast<char>(out[0] ^ 0x5A);
        content->sent += n;
        return n;
      }};
  return reply;
}

}  // namespace qlm::fakes
