/*
 * Edits ini text by cutting it into views of whole lines and joining them again, so lines that no
 * edit touches come out as they went in. The section rules live in walk alone; ini_get, ini_set
 * and remove_ini_key hand it callbacks that act on the lines it reports. The views point into the
 * caller's text, which must stay alive and unchanged during a call, while the results are strings
 * of their own.
 */
#include "launch/game_settings/ini_text.hpp"

#include <cctype>

namespace qlm::launch {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The lines of a text, each with its own terminator (the last may have none).
std::vector<std::string_view> lines_with_endings(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto lf = text.find('\n', start);
    // The line feed stays with its line: "a\r\nb" splits into "a\r\n" and "b". An empty text gives
    // no lines, and no line in the list is ever empty.
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

std::string_view content_of(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return trim_ascii(line);
}

// A last line without a terminator gives an empty view, so replacing that line leaves it
// unterminated too.
std::string_view ending_of(std::string_view line) {
  std::size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return line.substr(n);
}

bool is_header(std::string_view trimmed) {
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

// The first "=" ends the key, so a value may hold more of them. Comment lines get no special
// treatment: ";Rhi=dx12" has the key ";Rhi" and therefore doesn't match "Rhi".
std::optional<std::string_view> key_of(std::string_view trimmed) {
  const auto eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim_ascii(trimmed.substr(0, eq));
}

// Walks the lines with the section rules: calls `in_section(index, trimmed)` for each line inside
// the section (headers excluded) and `header(index)` for each appearance of the section's header.
template <class InSection, class Header>
void walk(const std::vector<std::string_view>& lines, std::string_view section, InSection in_section,
          Header header) {
  const auto wanted = trim_ascii(section);
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto trimmed = content_of(lines[i]);
    // The wanted header is tested before headers in general, so each further appearance opens the
    // section again, while any other bracketed line closes it.
    if (equals_ascii_ci(trimmed, wanted)) {
      inside = true;
      header(i);
      continue;
    }
    if (is_header(trimmed)) {
      inside = false;
      continue;
    }
    if (inside) in_section(i, trimmed);
  }
}

}  // namespace

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts are needed because std::tolower is undefined for negative values, which a plain char
  // can hold for bytes above 127.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<std::string> ini_get(std::string_view text, std::string_view section, std::string_view key) {
  std::optional<std::string> found;
  walk(
      lines_with_endings(text), section,
      [&](std::size_t, std::string_view trimmed) {
        // The walk can't be stopped early, so later matches are passed over here and the first one
        // wins. A line "Key=" counts as found, with an empty value.
        if (found) return;
        auto k = key_of(trimmed);
        if (k && equals_ascii_ci(*k, key))
          found = std::string(trim_ascii(trimmed.substr(trimmed.find('=') + 1)));
      },
      [](std::size_t) {});
  return found;
}

std::string ini_set(std::string_view text, std::string_view section, const std::vector<IniEntry>& entries) {
  // Added lines use CRLF if the text has it anywhere, else LF if it has that, and CRLF for a text
  // without line breaks.
  const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n"
                          : text.find('\n') != std::string_view::npos ? "\n"
                                                                      : "\r\n";
  const auto lines = lines_with_endings(text);
  std::vector<std::string> out(lines.begin(), lines.end());
  std::vector<bool> present(entries.size(), false);
  // The line after which new entries go: the section's header at first, then its latest non-blank
  // line. If the section appears several times, this ends up in the last appearance.
  std::optional<std::size_t> anchor;
  walk(
      lines, section,
      [&](std::size_t i, std::string_view trimmed) {
        if (!trimmed.empty()) anchor = i;
        auto k = key_of(trimmed);
        if (!k) return;
        for (std::size_t e = 0; e < entries.size(); ++e) {
          if (!equals_ascii_ci(*k, entries[e].key)) continue;
          // The whole line is rebuilt with the entry's spelling of the key, so indentation and
          // spaces around "=" go, but the line's own ending is kept.
          out[i] = entries[e].key + "=" + entries[e].value + std::string(ending_of(lines[i]));
          present[e] = true;
          break;
        }
      },
      [&](std::size_t i) { anchor = i; });

  std::string added;
  for (std::size_t e = 0; e < entries.size(); ++e)
    if (!present[e] && entries[e].add_if_missing) added += entries[e].key + "=" + entries[e].value + eol;

  if (!added.empty()) {
    if (anchor) {
      auto& line = out[*anchor];
      // The anchor may be the text's last line and lack a terminator; without this the first added
      // key would run on into it.
      if (line.empty() || line.back() != '\n') line += eol;
      line += added;
    } else {
      std::string tail;
      if (!out.empty()) {
        auto& last = out.back();
        // A blank line is put before a new section unless the text already ends with one: "a=1"
        // with the new section [S] and k=v becomes "a=1\r\n\r\n[S]\r\nk=v\r\n".
        const bool blank = content_of(last).empty();
        if (last.back() != '\n') last += eol;
        if (!blank) tail += eol;
      }
      tail += std::string(trim_ascii(section)) + eol + added;
      out.push_back(std::move(tail));
    }
  }
  std::string joined;
  joined.reserve(text.size() + added.size() + 64);
  for (const auto& l : out) joined += l;
  return joined;
}

std::string remove_ini_key(std::string_view text, std::string_view section, std::string_view key) {
  const auto lines = lines_with_endings(text);
  // Lines are marked first and left out afterwards, so indexes stay valid during the walk. Without
  // a match the result equals the input, which edit_engine uses to skip a write.
  std::vector<bool> dropped(lines.size(), false);
  walk(
      lines, section,
      [&](std::size_t i, std::string_view trimmed) {
        auto k = key_of(trimmed);
        if (k && equals_ascii_ci(*k, key)) dropped[i] = true;
      },
      [](std::size_t) {});
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!dropped[i]) out += lines[i];
  return out;
}

}  // namespace qlm::launch
