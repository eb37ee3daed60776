#pragma once
// A JSON document as the reader saw it: object members in order with duplicates kept, and
// numbers kept as signed, unsigned or floating with their source text. The record codec reads
// records from it; a generic DOM would fold duplicate keys and number kinds away.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json_read.hpp"

namespace qlm::app {

struct JsonNode {
  enum class Kind { null, boolean, negative, unsigned_int, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t negative = 0;       // integers below zero
  std::uint64_t unsigned_int = 0;  // integers from zero
  double floating = 0;
  std::string text;  // string value, or the source text of a floating number
  std::vector<JsonNode> items;
  std::vector<std::pair<std::string, JsonNode>> members;
};

// Strict RFC 8259 text, one value, only white space after it, nesting at most 128 deep (the bound
// of every JSON read from outside, `platform::kMaxJsonDepth`).
[[nodiscard]] std::expected<JsonNode, std::string> parse_json_tree(std::string_view text);

struct JsonTreeLimits {
  // Deeper nesting fails the read (the outermost value counts as one level).
  std::size_t max_depth = platform::kMaxJsonDepth;
  // Containers opened below this many levels are checked for well-formedness but not kept:
  // each reads as null. For service replies whose records are shallow, so that a deeply nested
  // value under an unknown key neither fails the read nor builds a deep tree.
  std::size_t kept_depth = static_cast<std::size_t>(-1);
};
[[nodiscard]] std::expected<JsonNode, std::string> parse_json_tree(std::string_view text,
                                                                   const JsonTreeLimits& limits);

// How an unexpected value is named in an invalid-type message: "integer `5`", "map", ...
std::string describe_json_node(const JsonNode& node);

}  // namespace qlm::app
