#pragma once
// Byte ranges on the wire: the Range header a request asks with, and how a reply to it is judged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::platform {

// Inclusive: the first and the last byte asked for.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// "bytes=FIRST-LAST", the value of the Range header.
std::string range_header_value(ByteRange range);

// A Content-Range value "bytes FIRST-LAST/TOTAL" (TOTAL may be "*": unknown); none when it is
// not exactly that shape or LAST is below FIRST.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;
};
std::optional<ContentRange> parse_content_range(std::string_view value);

enum class RangeReply {
  Partial,   // 206 with the asked first byte, a last byte within the asked range, and a total
             // that is unknown or lies past that last byte
  Whole,     // 200 to a range that starts at byte 0: the whole body, read under the range's limit
  BadRange,  // 206 with any other Content-Range, or none
  Other,     // any other status (200 to a range that does not start at 0 among them)
};
RangeReply classify_range_reply(long status, std::optional<std::string_view> content_range, ByteRange asked);

}  // namespace qlm::platform
