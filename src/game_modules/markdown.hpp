#pragma once
// The small markdown dialect of news bodies and patch notes: headings of two levels,
// paragraphs, lists two levels deep, strong, emphasis, code and links whose addresses pass the
// module address rule. Everything else stays literal text; nothing fails. The interface draws
// the tree and never reads markup itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace qlm::game_modules {

struct MarkdownInline {
  enum class Kind { text, strong, emphasis, code, link };
  Kind kind = Kind::text;
  std::string text;                      // text, code, link text
  std::string url;                       // link: the normalised address
  std::vector<MarkdownInline> children;  // strong, emphasis
  friend bool operator==(const MarkdownInline&, const MarkdownInline&) = default;
};
using MarkdownInlines = std::vector<MarkdownInline>;

struct MarkdownSublist {
  bool ordered = false;
  std::vector<MarkdownInlines> items;  // sub-items have no sublists
  friend bool operator==(const MarkdownSublist&, const MarkdownSublist&) = default;
};

struct MarkdownListItem {
  MarkdownInlines children;
  std::optional<MarkdownSublist> sublist;
  friend bool operator==(const MarkdownListItem&, const MarkdownListItem&) = default;
};

struct MarkdownBlock {
  enum class Kind { paragraph, heading, list };
  Kind kind = Kind::paragraph;
  std::uint8_t level = 0;               // heading: 2 or 3
  bool ordered = false;                 // list
  MarkdownInlines children;             // paragraph, heading
  std::vector<MarkdownListItem> items;  // list, never empty
  friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};

// The blocks of a cleaned body (line feeds only, at most 10,000 characters), in source order.
std::vector<MarkdownBlock> parse_markdown_blocks(std::string_view body);
// The inlines of one text.
MarkdownInlines parse_inline_text(std::string_view text);
// Joins every run of neighbouring text inlines into one.
void merge_adjacent_text(MarkdownInlines& inlines);
// Every link address in document order (into strong and emphasis), duplicates kept.
std::vector<std::string> collect_markdown_links(const std::vector<MarkdownBlock>& blocks);

// The tree as the interface reads it ("kind" first in every node).
fw::Json markdown_blocks_json(const std::vector<MarkdownBlock>& blocks);

}  // namespace qlm::game_modules
