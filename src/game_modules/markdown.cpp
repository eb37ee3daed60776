/*
 * Turns a body into a tree of blocks and inlines, gathers the tree's links and writes the tree as
 * JSON. parse_markdown_blocks cuts the body into lines and hands each heading, list item,
 * continuation line or joined paragraph to parse_inline_text. That decodes the text into
 * characters, builds look-ahead tables over them and runs a recursive scan, in which a marker
 * without a partner falls back to literal text. The link and JSON functions read only the finished
 * tree. No state outlives a call.
 */
#include "game_modules/markdown.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "game_modules/text_rules.hpp"
#include "text/unicode_space.hpp"

namespace qlm::game_modules {
namespace {

namespace utf8 = text::utf8;
using Chars = std::u32string;

// Characters searched for the ")" of an address, counted from the address's start: 2048 of address
// plus the bracket itself. A ")" at start + 2048 still closes the link, one at start + 2049 does
// not.
constexpr std::size_t kAddressScan = 2049;

// The parser's positions count characters, not bytes, so tables and text share one index. Input
// that cannot be decoded becomes U+FFFD instead of stopping the parse.
Chars to_chars(std::string_view text) {
  Chars out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    const char32_t c = text::utf8::decode(text, pos, len);
    out.push_back(c == text::utf8::kInvalid ? U'\uFFFD' : c);
    pos += len;
  }
  return out;
}

std::string to_text(const Chars& chars, std::size_t start, std::size_t end) {
  std::string out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) text::utf8::append(out, chars[i]);
  return out;
}

// For every position, the first position at or after it that holds each marker; n for none.
// Built in one backward pass, so every look-ahead of the parser is one read.
struct InlineScanTables {
  std::vector<std::size_t> pair, lone, backtick, bracket;
  // For link addresses: the closing ")", a character no address may hold, and the end of an
  // address's authority ("/", "?" or "#").
  std::vector<std::size_t> paren, refused, authority_end;

  // The extra entry at n is the sentinel the backward pass starts from, and it lets the parser
  // look one past the last character. For "a**b*" (n = 5), pair[0] is 1, lone[0] is 4 and pair[2]
  // is 5, meaning none.
  explicit InlineScanTables(const Chars& c) {
    const std::size_t n = c.size();
    for (auto* table : {&pair, &lone, &backtick, &bracket, &paren, &refused, &authority_end})
      table->assign(n + 1, n);
    for (std::size_t i = n; i-- > 0;) {
      const bool star = c[i] == U'*';
      // A star is lone only with no star on either side: in "***" pair[0] is 0, pair[1] is 1 and
      // no star is lone. Neighbours are judged in the whole text, not in the span being parsed.
      const bool star_before = i > 0 && c[i - 1] == U'*';
      const bool star_after = i + 1 < n && c[i + 1] == U'*';
      pair[i] = star && star_after ? i : pair[i + 1];
      lone[i] = star && !star_before && !star_after ? i : lone[i + 1];
      backtick[i] = c[i] == U'`' ? i : backtick[i + 1];
      bracket[i] = c[i] == U'[' || c[i] == U']' ? i : bracket[i + 1];
      paren[i] = c[i] == U')' ? i : paren[i + 1];
      refused[i] = refused_in_module_url(c[i]) ? i : refused[i + 1];
      authority_end[i] = c[i] == U'/' || c[i] == U'?' || c[i] == U'#' ? i : authority_end[i + 1];
    }
  }
};

struct Link {
  std::string url;
  std::string text;
  std::size_t after = 0;  // the position after its ')'
};

// Strong and emphasis need content with no white space at its edges, so "** a**" stays literal, as
// does "****", whose span is empty. The emptiness test comes first because c[end - 1] relies on
// it.
bool is_tight_span(const Chars& c, std::size_t start, std::size_t end) {
  return start < end && !text::is_unicode_space(c[start]) && !text::is_unicode_space(c[end - 1]);
}

// Whether the address between start and close cannot be a module address, told without reading
// all of it: many candidates of one body may share one closing ")", and each is refused here in
// time of its own authority at most, so the parser stays linear in the body. What passes is
// checked in full (the part after the authority never makes an address invalid).
bool surely_no_address(const Chars& c, const InlineScanTables& t, std::size_t start, std::size_t close) {
  static constexpr std::u32string_view kPrefix = U"https://";
  // close is the first ")" at or after start, so the subtraction cannot wrap below zero.
  if (close - start < kPrefix.size() ||
      Chars::traits_type::compare(&c[start], kPrefix.data(), kPrefix.size()) != 0) {
    return true;
  }
  if (t.refused[start] < close) return true;
  // The parser skips further slashes before the authority, as the URL rules of special schemes do.
  std::size_t from = start + kPrefix.size();
  while (from < close && c[from] == U'/') ++from;
  // authority_end may answer a position past close, or n for none, hence the min. The "/" added
  // below ends the authority in place of whatever path, query or fragment follows it.
  const std::size_t until = std::min(t.authority_end[from], close);
  return !check_module_url("https://" + to_text(c, from, until) + "/");
}

std::optional<Link> parse_link_syntax(const Chars& c, const InlineScanTables& t, std::size_t p,
                                      std::size_t end) {
  // The tables cover the whole text, so an answer may lie beyond this span and is held against end
  // before it is used. The first bracket found must be the closing one: in "[a[b](" the outer "["
  // becomes literal and the scan tries again at the inner one.
  const std::size_t b = t.bracket[p + 1];
  if (b >= end || c[b] != U']' || b == p + 1) return std::nullopt;
  if (b + 1 >= end || c[b + 1] != U'(' || b + 2 >= end) return std::nullopt;
  const std::size_t start = b + 2;
  const std::size_t reach = std::min(end, start + kAddressScan);
  // The address ends at the first ")" within reach (white space before it is refused below).
  const std::size_t close = t.paren[start];
  if (close >= reach || surely_no_address(c, t, start, close)) return std::nullopt;
  auto url = module_url_text(to_text(c, start, close));
  if (!url) return std::nullopt;
  // The link text is copied as written; stars and backticks in it are not parsed.
  return Link{std::move(*url), to_text(c, p + 1, b), close + 1};
}

MarkdownInline text_inline(std::string text) {
  MarkdownInline node;
  node.text = std::move(text);
  return node;
}

// Scans [start, end) from left to right. Literal text gathers in buffer until a finished node
// flushes it, which keeps source order. A marker that finds no valid close is added to buffer and
// passed over, never tried again. Strong and emphasis each switch off their own kind for their
// children, so either may hold the other but recursion goes no deeper than two levels.
MarkdownInlines parse_markdown_inlines(const Chars& c, const InlineScanTables& t, std::size_t start,
                                       std::size_t end, bool strong_allowed, bool emphasis_allowed) {
  MarkdownInlines out;
  std::string buffer;
  auto flush = [&] {
    if (buffer.empty()) return;
    out.push_back(text_inline(std::move(buffer)));
    // A moved-from string has an unspecified value, so it is emptied before text gathers again.
    buffer.clear();
  };
  auto nested = [&](MarkdownInline::Kind kind, MarkdownInlines children) {
    flush();
    MarkdownInline node;
    node.kind = kind;
    node.children = std::move(children);
    out.push_back(std::move(node));
  };
  std::size_t i = start;
  while (i < end) {
    const char32_t ch = c[i];
    if (ch == U'!') {
      if (i + 1 < end && c[i + 1] == U'[') {
        if (auto link = parse_link_syntax(c, t, i + 1, end)) {
          // Taking the whole image at once keeps the next turn from reading its "[" as a link.
          // When the syntax does not hold, only the "!" is taken and the "[" is tried by itself.
          buffer += to_text(c, i, link->after);  // image syntax stays as written
          i = link->after;
          continue;
        }
      }
      buffer.push_back('!');
      ++i;
    } else if (ch == U'*' && i + 1 < end && c[i + 1] == U'*') {
      if (strong_allowed) {
        const std::size_t close = t.pair[i + 2 <= c.size() ? i + 2 : c.size()];
        // The pair found may belong to text after this span; both closing stars must fit before
        // end.
        if (close < c.size() && close + 2 <= end && is_tight_span(c, i + 2, close)) {
          nested(MarkdownInline::Kind::strong,
                 parse_markdown_inlines(c, t, i + 2, close, false, emphasis_allowed));
          i = close + 2;
          continue;
        }
      }
      buffer += "**";
      i += 2;
    } else if (ch == U'*') {
      if (emphasis_allowed) {
        // Lone stars skip pairs, so in "*a **b** c*" lone[1] is 10, the last star, and the strong
        // part is parsed inside the emphasis.
        const std::size_t close = t.lone[i + 1];
        if (close < end && is_tight_span(c, i + 1, close)) {
          nested(MarkdownInline::Kind::emphasis,
                 parse_markdown_inlines(c, t, i + 1, close, strong_allowed, false));
          i = close + 1;
          continue;
        }
      }
      buffer.push_back('*');
      ++i;
    } else if (ch == U'`') {
      const std::size_t close = t.backtick[i + 1];
      // Code needs at least one character, and its content is copied without parsing, so markers
      // in it stay as they are.
      if (close < end && close > i + 1) {
        flush();
        MarkdownInline node;
        node.kind = MarkdownInline::Kind::code;
        node.text = to_text(c, i + 1, close);
        out.push_back(std::move(node));
        i = close + 1;
        continue;
      }
      buffer.push_back('`');
      ++i;
    } else if (ch == U'[') {
      if (auto link = parse_link_syntax(c, t, i, end)) {
        flush();
        MarkdownInline node;
        node.kind = MarkdownInline::Kind::link;
        node.url = std::move(link->url);
        node.text = std::move(link->text);
        out.push_back(std::move(node));
        i = link->after;
        continue;
      }
      buffer.push_back('[');
      ++i;
    } else {
      text::utf8::append(buffer, ch);
      ++i;
    }
  }
  flush();
  return out;
}

// "- " or 1 to 9 digits and ". ": the item's kind and the text after the marker.
std::optional<std::pair<bool, std::string_view>> list_marker(std::string_view content) {
  if (content.starts_with("- ")) return std::pair{false, content.substr(2)};
  std::size_t digits = 0;
  while (digits < content.size() && content[digits] >= '0' && content[digits] <= '9') ++digits;
  // "12. Fix" has two digits, so the text starts at offset 4; the number itself is not kept. Ten
  // digits or more make no marker.
  if (digits >= 1 && digits <= 9 && content.substr(digits).starts_with(". ")) {
    return std::pair{true, content.substr(digits + 2)};
  }
  return std::nullopt;
}

// The pointer reaches into the vectors and holds only until a block or item is added, so it must
// be used at once.
MarkdownListItem* last_item(std::vector<MarkdownBlock>& blocks) {
  if (blocks.empty() || blocks.back().kind != MarkdownBlock::Kind::list || blocks.back().items.empty())
    return nullptr;
  return &blocks.back().items.back();
}

void append_continuation(MarkdownListItem& item, MarkdownInlines more) {
  // The line continues whatever came last: the newest sub-item if there is one, otherwise the item
  // itself.
  MarkdownInlines& target =
      item.sublist && !item.sublist->items.empty() ? item.sublist->items.back() : item.children;
  // The space stands for the line break; merging then turns "a", " " and "b" into the single text
  // "a b".
  target.push_back(text_inline(" "));
  for (auto& node : more) target.push_back(std::move(node));
  merge_adjacent_text(target);
}

void collect_inline_links(const MarkdownInlines& inlines, std::vector<std::string>& out) {
  for (const auto& node : inlines) {
    if (node.kind == MarkdownInline::Kind::link) out.push_back(node.url);
    if (node.kind == MarkdownInline::Kind::strong || node.kind == MarkdownInline::Kind::emphasis) {
      collect_inline_links(node.children, out);
    }
  }
}

fw::Json inlines_json(const MarkdownInlines& inlines) {
  fw::Json out = fw::Json::array();
  for (const auto& node : inlines) {
    fw::Json j = fw::Json::object();
    switch (node.kind) {
      case MarkdownInline::Kind::text:
        j["kind"] = "text";
        j["text"] = node.text;
        break;
      case MarkdownInline::Kind::strong:
      case MarkdownInline::Kind::emphasis:
        j["kind"] = node.kind == MarkdownInline::Kind::strong ? "strong" : "emphasis";
        j["children"] = inlines_json(node.children);
        break;
      case MarkdownInline::Kind::code:
        j["kind"] = "code";
        j["text"] = node.text;
        break;
      case MarkdownInline::Kind::link:
        j["kind"] = "link";
        j["url"] = node.url;
        j["text"] = node.text;
        break;
    }
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

MarkdownInlines parse_inline_text(std::string_view text) {
  const Chars chars = to_chars(text);
  const InlineScanTables tables(chars);
  auto inlines = parse_markdown_inlines(chars, tables, 0, chars.size(), true, true);
  merge_adjacent_text(inlines);
  return inlines;
}

// Works on one level only: the children of strong and emphasis are left as they are.
void merge_adjacent_text(MarkdownInlines& inlines) {
  MarkdownInlines merged;
  merged.reserve(inlines.size());
  for (auto& node : inlines) {
    if (node.kind == MarkdownInline::Kind::text && !merged.empty() &&
        merged.back().kind == MarkdownInline::Kind::text) {
      merged.back().text += node.text;
    } else {
      merged.push_back(std::move(node));
    }
  }
  inlines = std::move(merged);
}

// While in_list is true, pending is empty and the last block is a list with at least one item.
// Item and continuation lines keep it true; a blank line, a heading or text indented by less than
// two spaces clears it.
std::vector<MarkdownBlock> parse_markdown_blocks(std::string_view body) {
  std::vector<MarkdownBlock> blocks;
  std::vector<std::string_view> pending;
  bool in_list = false;
  auto flush_paragraph = [&] {
    if (pending.empty()) return;
    std::string joined;
    // Lines are joined before inline parsing, so strong text may open on one line of a paragraph
    // and close on the next.
    for (std::size_t k = 0; k < pending.size(); ++k) {
      if (k) joined.push_back(' ');
      joined.append(pending[k]);
    }
    MarkdownBlock block;
    block.children = parse_inline_text(joined);
    blocks.push_back(std::move(block));
    pending.clear();
  };
  std::size_t start = 0;
  while (true) {
    // Without a further line feed, find answers npos and min cuts it to the body's size. That last
    // line is still handled before the loop ends, so an empty body is one empty line and gives no
    // block.
    const std::size_t stop = std::min(body.find('\n', start), body.size());
    const std::string_view line = body.substr(start, stop - start);
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const std::string_view content = text::trim_unicode_space(line);

    if (content.empty()) {
      flush_paragraph();
      in_list = false;
    } else if (const int level = indent < 4 ? (content.starts_with("### ")  ? 3
                                               : content.starts_with("## ") ? 2
                                                                            : 0)
                                            : 0;
               level != 0 &&
               !text::trim_unicode_space(content.substr(static_cast<std::size_t>(level) + 1)).empty()) {
      // "### Fixes" has level 3, and dropping level + 1 characters leaves "Fixes". "# x" and "####
      // x" match neither prefix and go on to the later branches.
      flush_paragraph();
      MarkdownBlock block;
      block.kind = MarkdownBlock::Kind::heading;
      block.level = static_cast<std::uint8_t>(level);
      block.children =
          parse_inline_text(text::trim_unicode_space(content.substr(static_cast<std::size_t>(level) + 1)));
      blocks.push_back(std::move(block));
      in_list = false;
    } else if (const auto marker = list_marker(content);
               marker && !text::trim_unicode_space(marker->second).empty()) {
      flush_paragraph();
      const bool ordered = marker->first;
      auto inlines = parse_inline_text(text::trim_unicode_space(marker->second));
      MarkdownListItem* parent = in_list && indent >= 2 ? last_item(blocks) : nullptr;
      if (parent) {
        // The first sub-item decides whether the sublist is ordered; a later one with the other
        // marker still joins it.
        if (!parent->sublist) parent->sublist = MarkdownSublist{ordered, {}};
        parent->sublist->items.push_back(std::move(inlines));
      } else {
        // A change of marker kind starts a new list, so "- a" followed by "1. b" gives two blocks.
        // A blank line between items does the same, even for equal markers, because it cleared
        // in_list.
        if (!(in_list && !blocks.empty() && blocks.back().kind == MarkdownBlock::Kind::list &&
              blocks.back().ordered == ordered)) {
          MarkdownBlock block;
          block.kind = MarkdownBlock::Kind::list;
          block.ordered = ordered;
          blocks.push_back(std::move(block));
        }
        blocks.back().items.push_back(MarkdownListItem{std::move(inlines), std::nullopt});
      }
      in_list = true;
    } else if (MarkdownListItem* item = in_list && indent >= 2 ? last_item(blocks) : nullptr) {
      // Unlike paragraph lines, this line is parsed on its own, so a marker opened on the item's
      // earlier line cannot close here.
      append_continuation(*item, parse_inline_text(content));
    } else {
      pending.push_back(content);
      in_list = false;
    }
    if (stop == body.size()) break;
    start = stop + 1;
  }
  flush_paragraph();
  return blocks;
}

std::vector<std::string> collect_markdown_links(const std::vector<MarkdownBlock>& blocks) {
  std::vector<std::string> out;
  for (const auto& block : blocks) {
    // No check of the kind is needed: a list has no children of its own and the other kinds have
    // no items, so the loop that does not apply runs over nothing.
    collect_inline_links(block.children, out);
    for (const auto& item : block.items) {
      collect_inline_links(item.children, out);
      if (item.sublist)
        for (const auto& sub : item.sublist->items) collect_inline_links(sub, out);
    }
  }
  return out;
}

fw::Json markdown_blocks_json(const std::vector<MarkdownBlock>& blocks) {
  fw::Json out = fw::Json::array();
  for (const auto& block : blocks) {
    fw::Json j = fw::Json::object();
    switch (block.kind) {
      case MarkdownBlock::Kind::paragraph:
        j["kind"] = "paragraph";
        j["children"] = inlines_json(block.children);
        break;
      case MarkdownBlock::Kind::heading:
        j["kind"] = "heading";
        j["level"] = block.level;
        j["children"] = inlines_json(block.children);
        break;
      case MarkdownBlock::Kind::list: {
        j["kind"] = "list";
        j["ordered"] = block.ordered;
        fw::Json items = fw::Json::array();
        for (const auto& item : block.items) {
          fw::Json it = fw::Json::object();
          it["children"] = inlines_json(item.children);
          // Items and sublists carry no "kind", and the "sublist" key is present only when the
          // item has one.
          if (item.sublist) {
            fw::Json sub = fw::Json::object();
            sub["ordered"] = item.sublist->ordered;
            fw::Json subitems = fw::Json::array();
            for (const auto& s : item.sublist->items) subitems.push_back(inlines_json(s));
            sub["items"] = std::move(subitems);
            it["sublist"] = std::move(sub);
          }
          items.push_back(std::move(it));
        }
        j["items"] = std::move(items);
        break;
      }
    }
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace qlm::game_modules
