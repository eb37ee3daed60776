#pragma once
// Where the download engine gets a file's bytes: a place that serves files by their SHA-256,
// whole or as an inclusive byte range. The overlay feed and the base install each implement one
// over the module session's requests.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/http/http_range.hpp"

namespace qlm::files {

using platform::ByteRange;

enum class ReadFailure {
  Interrupted,  // try again
  Failed,       // the body cannot be read further
};

// Asked while a read waits for bytes; true ends the wait (a pause or cancel of the download).
using StopAsked = std::function<bool()>;

// The body of one answer, read piece by piece; a read of 0 bytes is its end. A read that `stop`
// ended fails (Failed) within a fraction of a second, however long the sender stalls.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  [[nodiscard]] virtual std::expected<std::size_t, ReadFailure> read(std::span<std::uint8_t> buffer,
                                                                     const StopAsked& stop) = 0;
};

struct FetchError {
  enum class Kind {
    BadRange,         // a partial answer with another range than the one asked for
    Transport,        // not sent, or no answer
    Status,           // an unexpected status (`status`)
    NoCredential,     // no credential to send: nothing was sent
    Refused,          // the credential was refused even after renewal
    TooManyRequests,  // 429, wait `retry_after_secs`
  };
  Kind kind = Kind::Transport;
  std::uint16_t status = 0;
  std::uint32_t retry_after_secs = 0;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // `sha256` is the file's lower-case hex digest; no range asks for the whole file. `stop` is
  // asked while the reply's head is awaited: a pause need not wait for a slow first byte.
  [[nodiscard]] virtual std::expected<std::unique_ptr<ByteReader>, FetchError> fetch_file(
      std::string_view sha256, std::optional<ByteRange> range, const StopAsked& stop) = 0;
};

}  // namespace qlm::files
