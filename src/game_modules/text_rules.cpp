/*
 * Turns untrusted JSON strings, link addresses and a header value into a clean value or nothing.
 * The two text cleaners apply their limit to the text as received, before anything is removed, and
 * then rebuild it one scalar value at a time. Identifiers, timestamps and locale tags are instead
 * accepted or refused whole and returned unchanged. A link address passes a character check on its
 * raw text first and is parsed only after that, so the host rules work on the parsed parts. No
 * state is kept between calls, so they may come in any order.
 */
#include "game_modules/text_rules.hpp"

#include <algorithm>
#include <vector>

#include "text/utf8.hpp"
#include "text/unicode_categories.hpp"
#include "platform/rfc3339.hpp"
#include "text/unicode_space.hpp"

namespace qlm::game_modules {
namespace {

namespace utf8 = text::utf8;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Unicode category Cf, which holds the direction controls as well as invisible characters such as
// U+200B and the soft hyphen.
bool is_format(char32_t c) { return text::general_category(c) == text::GeneralCategory::Cf; }

// Marks, embeddings, overrides and isolates, which can make text display in another order than it
// is stored. This set is narrower than is_format: a body text keeps the joiner U+200D, which
// composed emoji need, while a line text loses it.
bool is_direction_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The scalar values of valid UTF-8 text, or none.
std::optional<std::vector<char32_t>> scalars(std::string_view text) {
  std::vector<char32_t> out;
  // A scalar value takes at least one byte, so the byte count is room enough and the vector never
  // grows.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    const char32_t c = text::utf8::decode(text, pos, len);
    if (c == text::utf8::kInvalid) return std::nullopt;
    out.push_back(c);
    pos += len;
  }
  return out;
}

// The string of a JSON value that has at most `limit` scalar values.
const std::string* limited_string(const nlohmann::json& value, std::size_t limit) {
  // The result points into the JSON value's own string, so it holds only while that value lives
  // unchanged. With a limit of 3, "ééé" has 6 bytes, so the scalar values are counted, found to be
  // 3, and the text passes.
  if (!value.is_string()) return nullptr;
  const auto& text = value.get_ref<const std::string&>();
  // Each scalar value takes at least one byte: a short text needs no count.
  if (text.size() > limit && text::utf8::count(text) > limit) return nullptr;
  return &text;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes outside A to Z stay as they are, so UTF-8 sequences survive and no system locale has a
// say.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "pt-BR" and "pt_BR" both give "pt"; a tag without a separator is taken whole.
std::string primary_subtag(std::string_view tag) {
  return ascii_lower(tag.substr(0, tag.find_first_of("-_")));
}

// Takes any host of digits and dots, not just four groups. The empty test is needed because all_of
// is true for an empty range.
bool is_ipv4_host(std::string_view host) {
  return !host.empty() && std::ranges::all_of(host, [](char c) { return is_ascii_digit(c) || c == '.'; });
}

}  // namespace

std::optional<std::string> clean_line_text(const nlohmann::json& value, std::size_t limit) {
  const auto* text = limited_string(value, limit);
  if (!text) return std::nullopt;
  std::string out;
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text->size();) {
    std::size_t len = 0;
    char32_t c = text::utf8::decode(*text, pos, len);
    pos += len;
    // Skipped characters leave no gap: "a", U+200B, "b" becomes "ab". The position has already
    // moved on, so the loop continues after them.
    if (c == text::utf8::kInvalid || is_format(c)) continue;
    // This comes before the space test so that a line break or other control separates words: "a",
    // line feed, "b" becomes "a b", not "ab".
    if (is_control(c)) c = U' ';
    if (text::is_unicode_space(c)) {
      // A space is only noted here and written once another character follows, which trims both
      // ends. In "  a   b " the leading run finds the output empty and is forgotten, the middle
      // run becomes one space before "b", and the last is never written.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    text::utf8::append(out, c);
  }
  // Reached with nothing written when the text held only white space, controls, format characters
  // or invalid bytes.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> clean_body_text(const nlohmann::json& value, std::size_t limit) {
  const auto* text = limited_string(value, limit);
  if (!text) return std::nullopt;
  std::string out;
  out.reserve(text->size());
  for (std::size_t pos = 0; pos < text->size();) {
    std::size_t len = 0;
    char32_t c = text::utf8::decode(*text, pos, len);
    pos += len;
    if (c == text::utf8::kInvalid) continue;
    if (c == U'\r') {
      // The position is already past the CR, so a following LF is swallowed with it: CR LF gives
      // one line break, CR CR LF gives two.
      if (pos < text->size() && (*text)[pos] == '\n') ++pos;
      c = U'\n';
    }
    if (is_direction_control(c)) continue;
    // Tab and line feed are controls themselves, so they must be handled before the last branch,
    // which drops every other control.
    if (c == U'\t') {
      out += "  ";
    } else if (c == U'\n') {
      out.push_back('\n');
    } else if (!is_control(c)) {
      text::utf8::append(out, c);
    }
  }
  return out;
}

std::optional<std::string> check_module_id(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > 64) return std::nullopt;
  const bool ok = std::ranges::all_of(text, [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' || c == '-';
  });
  if (!ok) return std::nullopt;
  return text;
}

std::optional<std::string> check_module_timestamp(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > 40 || !platform::is_rfc3339_time(text)) return std::nullopt;
  return text;
}

std::optional<std::string> read_answer_locale(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto found = answer.find("locale");
  if (found == answer.end() || !found->is_string()) return std::nullopt;
  const auto& tag = found->get_ref<const std::string&>();
  if (tag.empty() || tag.size() > 35) return std::nullopt;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    // Without a further "-", find gives npos and min turns it into the end of the tag. "en-US"
    // yields "en" and then "US"; "en-" yields "en" and then an empty subtag, which is refused.
    const auto end = std::min(tag.find('-', start), tag.size());
    const std::string_view sub(tag.data() + start, end - start);
    if (first) {
      // "_" is no separator here, so "pt_BR" counts as one first subtag of 5 characters and fails.
      if (sub.size() < 2 || sub.size() > 3 || !std::ranges::all_of(sub, is_ascii_letter)) return std::nullopt;
    } else if (sub.empty() || sub.size() > 8 ||
               !std::ranges::all_of(sub, [](char c) { return is_ascii_letter(c) || is_ascii_digit(c); })) {
      return std::nullopt;
    }
    first = false;
    if (end == tag.size()) break;
    start = end + 1;
  }
  return tag;
}

// Only the primary subtags count, and an English answer suits every request: for "de-DE", "de-AT"
// and "en" pass and "fr" does not. An answer without a locale passes only when English was
// requested.
bool same_language(std::string_view requested, const std::optional<std::string>& answer_locale) {
  const std::string wanted = primary_subtag(requested);
  if (!answer_locale) return wanted == "en";
  const std::string answered = primary_subtag(*answer_locale);
  return answered == wanted || answered == "en";
}

std::optional<platform::Url> check_module_url(std::string_view text) {
  if (!text.starts_with("https://")) return std::nullopt;
  const auto chars = scalars(text);
  if (!chars || chars->size() > 2048) return std::nullopt;
  for (const char32_t c : *chars) {
    if (refused_in_module_url(c)) return std::nullopt;
  }
  auto url = platform::parse_url(text);
  if (!url || url->scheme != "https" || url->host.empty() || url->host.front() == '[' ||
      is_ipv4_host(url->host) || !url->username.empty() || !url->password.empty()) {
    return std::nullopt;
  }
  // A fully qualified name ends in a dot: "localhost." is the same host as "localhost".
  std::string host = ascii_lower(url->host);
  while (host.ends_with('.')) host.pop_back();
  // The leading dot limits the match to real subdomains: "app.localhost" is refused, "mylocalhost"
  // is not.
  if (host == "localhost" || host.ends_with(".localhost")) return std::nullopt;
  return url;
}

bool refused_in_module_url(char32_t c) noexcept {
  // URL parsers that follow the WHATWG rules read a backslash in an https address as a slash, so
  // an address holding one could lead elsewhere than it appears to.
  return is_control(c) || text::is_unicode_space(c) || c == U'\\' || is_direction_control(c);
}

std::optional<std::string> module_url_text(std::string_view text) {
  auto url = check_module_url(text);
  if (!url) return std::nullopt;
  // The text comes from the parsed address, so it can differ in spelling from the input.
  return url->href();
}

std::string url_host_port(const platform::Url& url) {
  std::string site = url.host;
  if (url.port) site += ":" + std::to_string(*url.port);
  return site;
}

std::optional<std::uint64_t> parse_decimal_seconds(std::string_view text) {
  // One sign is removed at most: "+5" gives 5, while "+" alone and "++5" give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. At
    // 1844674407370955161 a next digit 5 still fits and gives UINT64_MAX; a 6 lowers the bound by
    // one and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t parse_retry_after(std::optional<std::string_view> header) {
  if (!header) return 60;
  // The date form of Retry-After contains letters, so it fails the number parse and counts as 60
  // seconds.
  const auto seconds = parse_decimal_seconds(text::trim_unicode_space(*header));
  if (!seconds) return 60;
  // "0" becomes 1 and "7200" becomes 3600.
  return std::clamp<std::uint64_t>(*seconds, 1, 3600);
}

}  // namespace qlm::game_modules
