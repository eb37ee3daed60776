#include <gtest/gtest.h>

#include "game_modules/markdown.hpp"

namespace qlm::game_modules {
namespace {

// A compact picture of a tree: p[...] paragraph, h2[...] heading, ul/ol{item|item} lists with
// (sub, items) sublists, t'..' text, s[..] strong, e[..] emphasis, c'..' code, a'url|text' link.
std::string show(const MarkdownInlines& inlines) {
  std::string out;
  for (const auto& n : inlines) {
    if (!out.empty()) out += ' ';
    switch (n.kind) {
      case MarkdownInline::Kind::text:
        out += "t'" + n.text + "'";
        break;
      case MarkdownInline::Kind::strong:
        out += "s[" + show(n.children) + "]";
        break;
      case MarkdownInline::Kind::emphasis:
        out += "e[" + show(n.children) + "]";
        break;
      case MarkdownInline::Kind::code:
        out += "c'" + n.text + "'";
        break;
      case MarkdownInline::Kind::link:
        out += "a'" + n.url + "|" + n.text + "'";
        break;
    }
  }
  return out;
}

std::string show(const std::vector<MarkdownBlock>& blocks) {
  std::string out;
  for (const auto& b : blocks) {
    if (!out.empty()) out += " / ";
    switch (b.kind) {
      case MarkdownBlock::Kind::paragraph:
        out += "p[" + show(b.children) + "]";
        break;
      case MarkdownBlock::Kind::heading:
        out += "h" + std::to_string(b.level) + "[" + show(b.children) + "]";
        break;
      case MarkdownBlock::Kind::list: {
        out += b.ordered ? "ol{" : "ul{";
        for (std::size_t i = 0; i < b.items.size(); ++i) {
          if (i) out += "|";
          out += show(b.items[i].children);
          if (const auto& sub = b.items[i].sublist) {
            out += sub->ordered ? " (ol " : " (ul ";
            for (std::size_t k = 0; k < sub->items.size(); ++k) out += (k ? "|" : "") + show(sub->items[k]);
            out += ")";
          }
        }
        out += "}";
        break;
      }
    }
  }
  return out;
}

std::string md(std::string_view body) { return show(parse_markdown_blocks(body)); }

TEST(Markdown, Blocks) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"## Title", "h2[t'Title']"},
      {"### Title", "h3[t'Title']"},
      {"# Title", "p[t'# Title']"},
      {"#### Title", "p[t'#### Title']"},
      {"##Title", "p[t'##Title']"},
      {"    ## Title", "p[t'## Title']"},
      {"##", "p[t'##']"},
      {"- a\n- b", "ul{t'a'|t'b'}"},
      {"- a\n\n- b", "ul{t'a'} / ul{t'b'}"},
      {"- a\n1. b", "ul{t'a'} / ol{t'b'}"},
      {"10. x", "ol{t'x'}"},
      {"1234567890. x", "p[t'1234567890. x']"},
      {"-a", "p[t'-a']"},
      {"- ", "p[t'-']"},
      {"- a\n  - b\n  1. c", "ul{t'a' (ul t'b'|t'c')}"},
      {"- a\n  more", "ul{t'a more'}"},
      {"- a\n  - b\n  more", "ul{t'a' (ul t'b more')}"},
      {"   - b", "ul{t'b'}"},
      {"- a\n    - b\n      - c", "ul{t'a' (ul t'b'|t'c')}"},
      {"- a\ntext", "ul{t'a'} / p[t'text']"},
      {"- a\n more", "ul{t'a'} / p[t'more']"},
      {"one\ntwo\nthree", "p[t'one two three']"},
      {"para\n## Head\nnext", "p[t'para'] / h2[t'Head'] / p[t'next']"},
      {"  indented\n  para", "p[t'indented para']"},
      {"\n\n\n", ""},
  };
  for (const auto& [body, tree] : cases) EXPECT_EQ(md(body), tree) << body;
}

TEST(Markdown, Inlines) {
  const std::pair<const char*, const char*> cases[] = {
      {"**bold**", "p[s[t'bold']]"},
      {"** bold**", "p[t'** bold**']"},
      {"**a *b* c**", "p[s[t'a ' e[t'b'] t' c']]"},
      {"*a **b** c*", "p[e[t'a ' s[t'b'] t' c']]"},
      {"*x*", "p[e[t'x']]"},
      {"* x*", "p[t'* x*']"},
      {"`x`", "p[c'x']"},
      {"``", "p[t'``']"},
      {"`**a**`", "p[c'**a**']"},
      {"\\*not*", "p[t'\\' e[t'not']]"},
      {"a * b", "p[t'a * b']"},
      {"**unclosed", "p[t'**unclosed']"},
      {"***", "p[t'***']"},
      {"**a** and **b**", "p[s[t'a'] t' and ' s[t'b']]"},
      {"[docs](https://Docs.Example.net:443/x)", "p[a'https://docs.example.net/x|docs']"},
      {"[docs](http://docs.example.net/x)", "p[t'[docs](http://docs.example.net/x)']"},
      {"[docs](https://docs.example.net/a b)", "p[t'[docs](https://docs.example.net/a b)']"},
      {"[docs](https://localhost/x)", "p[t'[docs](https://localhost/x)']"},
      {"[x](javascript:alert(1))", "p[t'[x](javascript:alert(1))']"},
      {"[x](data:text/html,hi)", "p[t'[x](data:text/html,hi)']"},
      {"[x](/relative)", "p[t'[x](/relative)']"},
      {"[x](https://user@docs.example.net/)", "p[t'[x](https://user@docs.example.net/)']"},
      {"[](https://docs.example.net/)", "p[t'[](https://docs.example.net/)']"},
      {"[a [b](https://docs.example.net/)", "p[t'[a ' a'https://docs.example.net/|b']"},
      {"![img](https://docs.example.net/i.png)", "p[t'![img](https://docs.example.net/i.png)']"},
      {"**[l](https://docs.example.net/)**", "p[s[a'https://docs.example.net/|l']]"},
      {"[**x**](https://docs.example.net/)", "p[a'https://docs.example.net/|**x**']"},
      // What decides an address is its authority; the rest of it never refuses one.
      {"[x](https:///docs.example.net/a)", "p[a'https://docs.example.net/a|x']"},
      {"[x](https://docs.example.net?q=1)", "p[a'https://docs.example.net/?q=1|x']"},
      {"[x](https://docs.example.net#f)", "p[a'https://docs.example.net/#f|x']"},
      {"[x](https://docs.example.net:99999/)", "p[t'[x](https://docs.example.net:99999/)']"},
      {"[x](https://localhost./)", "p[t'[x](https://localhost./)']"},
      {"[x](https://10.0.0.1/)", "p[t'[x](https://10.0.0.1/)']"},
      {"[x](https://a.example.net/\\b)", "p[t'[x](https://a.example.net/\\b)']"},
      {"[x](https://a.example.net/\u200Eb)", "p[t'[x](https://a.example.net/\u200Eb)']"},
      {"[x](https://)", "p[t'[x](https://)']"},
      {"[x](https:)", "p[t'[x](https:)']"},
      // Candidates that share one ")": the last one is the address.
      {"[a](https://[b](https://docs.example.net/)", "p[t'[a](https://' a'https://docs.example.net/|b']"},
      {"[a](b[c](https://docs.example.net/x)", "p[t'[a](b' a'https://docs.example.net/x|c']"},
  };
  for (const auto& [body, tree] : cases) EXPECT_EQ(md(body), tree) << body;
}

TEST(Markdown, OverlongAddressesStayText) {
  const std::string at_limit = "https://docs.example.net/" + std::string(2048 - 25, 'a');
  EXPECT_EQ(md("[x](" + at_limit + ")"), "p[a'" + at_limit + "|x']");
  const std::string over = at_limit + "a";
  EXPECT_EQ(md("[x](" + over + ")"), "p[t'[x](" + over + ")']");
  const std::string far = "[x](https://docs.example.net/" + std::string(5000, 'a') + ")";
  EXPECT_EQ(md(far), "p[t'" + far + "']");
}

TEST(Markdown, DeepNestingAndManyMarkersStayFlat) {
  std::string stars(10000, '*');
  const auto blocks = parse_markdown_blocks(stars);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(show(blocks), "p[t'" + stars + "']");
  std::string brackets;
  for (int i = 0; i < 2500; ++i) brackets += "[a](";
  EXPECT_EQ(parse_markdown_blocks(brackets).size(), 1u);
  std::string nested;
  for (int i = 0; i < 1000; ++i) nested += "- a\n  - b\n    - c\n";
  const auto lists = parse_markdown_blocks(nested);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].items.size(), 1000u);
  EXPECT_EQ(lists[0].items[0].sublist->items.size(), 2u);
}

TEST(Markdown, LinksInDocumentOrderWithDuplicates) {
  const auto blocks = parse_markdown_blocks(
      "**see [one](https://a.example.net/1)**\n- item\n  - sub [two](https://a.example.net/2)\n\n"
      "[one](https://a.example.net/1) `[no](https://a.example.net/3)` ![img](https://a.example.net/4)");
  EXPECT_EQ(collect_markdown_links(blocks),
            (std::vector<std::string>{"https://a.example.net/1", "https://a.example.net/2",
                                      "https://a.example.net/1"}));
}

TEST(Markdown, JsonForm) {
  const auto blocks = parse_markdown_blocks("## T\n- **a** [l](https://a.example.net/)\n  1. `c`");
  // Written in the declared key order ("kind" first), compared as values.
  EXPECT_EQ(markdown_blocks_json(blocks),
            fw::Json::parse(
                R"([{"kind":"heading","level":2,"children":[{"kind":"text","text":"T"}]},)"
                R"({"kind":"list","ordered":false,"items":[{"children":[)"
                R"({"kind":"strong","children":[{"kind":"text","text":"a"}]},{"kind":"text","text":" "},)"
                R"({"kind":"link","url":"https://a.example.net/","text":"l"}],)"
                R"("sublist":{"ordered":true,"items":[[{"kind":"code","text":"c"}]]}}]}])"));
}

}  // namespace
}  // namespace qlm::game_modules
