/*
 * Writes a Range value, parses Content-Range strictly and uses that parse to judge whether a reply
 * fits the range asked for.
 */
#include "platform/http/http_range.hpp"

#include <charconv>

namespace qlm::platform {
namespace {

std::optional<std::uint64_t> decimal(std::string_view text) {
  // The largest 64-bit value has 20 digits; from_chars catches a 20-digit overflow, and the end
  // check below refuses "12x".
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string range_header_value(ByteRange range) {
  return "bytes=" + std::to_string(range.first) + "-" + std::to_string(range.last);
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (!value.starts_with(kUnit)) return std::nullopt;
  value.remove_prefix(kUnit.size());
  const auto dash = value.find('-');
  const auto slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = decimal(value.substr(0, dash));
  // In "0-99/500" the dash is at 1 and the slash at 4, so two characters, "99", are taken.
  const auto last = decimal(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange out{*first, *last, std::nullopt};
  const auto total = value.substr(slash + 1);
  if (total != "*") {
    out.total = decimal(total);
    if (!out.total) return std::nullopt;
  }
  return out;
}

RangeReply classify_range_reply(long status, std::optional<std::string_view> content_range, ByteRange asked) {
  // A 200 carries the body from byte 0, so it cannot serve a range that starts later.
  if (status == 200) return asked.first == 0 ? RangeReply::Whole : RangeReply::Other;
  if (status != 206) return RangeReply::Other;
  const auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
  // A shorter piece is fine: asked for 0-99, a reply of 0-49/500 is Partial, but 10-99/500 is
  // BadRange.
  if (!range || range->first != asked.first || range->last > asked.last) return RangeReply::BadRange;
  // Positions count from 0, so a total of 100 allows a last byte of at most 99.
  if (range->total && *range->total <= range->last) return RangeReply::BadRange;
  return RangeReply::Partial;
}

}  // namespace qlm::platform
