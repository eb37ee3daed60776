#include "app/dialog_texts.hpp"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "app/dialog_tables.hpp"
#include "text/utf8.hpp"

namespace qlm::app {
namespace {

std::optional<std::string> table_text(std::string_view table, std::string_view key) {
  auto parsed = nlohmann::json::parse(table, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto it = parsed.find(key);
  if (it == parsed.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::u32string decode_all(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    const char32_t cp = text::utf8::decode(text, pos, len);
    out.push_back(cp == text::utf8::kInvalid ? U'\uFFFD' : cp);
    pos += len;
  }
  return out;
}

std::string encode(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) text::utf8::append(out, c);
  return out;
}

bool alphabetic_or_numeric(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool visible(char32_t c) {
  switch (c) {
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x2800:
    case 0x3164:
    case 0xFFA0:
      return false;
    default:
      break;
  }
  if (alphabetic_or_numeric(c)) return true;
  if (in(c, 0x0300, 0x036F) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || in(c, 0x20D0, 0x20FF) ||
      in(c, 0xFE20, 0xFE2F))
    return true;
  const bool ascii_punct = in(c, 0x21, 0x2F) || in(c, 0x3A, 0x40) || in(c, 0x5B, 0x60) || in(c, 0x7B, 0x7E);
  return ascii_punct && c != 0x22 && c != 0x60;
}

bool white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// The extended grapheme clusters of a text, as code point runs.
std::vector<std::u32string> clusters(const std::u32string& cps) {
  std::vector<std::u32string> out;
  if (cps.empty()) return out;
  icu::UnicodeString text = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(cps.data()),
                                                          static_cast<int32_t>(cps.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    for (char32_t c : cps) out.push_back(std::u32string(1, c));
    return out;
  }
  it->setText(text);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    icu::UnicodeString piece = text.tempSubStringBetween(start, end);
    std::u32string run;
    for (int32_t i = 0; i < piece.length();) {
      const UChar32 c = piece.char32At(i);
      run.push_back(static_cast<char32_t>(c));
      i += U16_LENGTH(c);
    }
    out.push_back(std::move(run));
  }
  return out;
}

// Whether "x" followed by the cluster is one cluster: a mark with no base of its own.
bool joins_preceding_base(const std::u32string& cluster) { return clusters(U"x" + cluster).size() == 1; }

bool printable(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

bool blank(std::string_view text) {
  for (char32_t c : decode_all(text))
    if (!white_space(c)) return false;
  return true;
}

std::string fill(std::string_view locale, std::string_view key, const Placeholders& values) {
  return fill_dialog_placeholders(dialog_text(locale, key), values, locale);
}

}  // namespace

std::string dialog_text(std::string_view locale, std::string_view key) {
  if (auto text = table_text(dialog_table_for(locale), key)) return *text;
  if (auto text = table_text(dialog_table_en(), key)) return *text;
  return {};
}

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// The '}' that closes the '{' at `open`, counting the braces nested in it.
std::size_t closing_brace(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The number a placeholder value shows, its group separators left out; none when it shows no
// whole number.
std::optional<std::uint64_t> shown_number(std::string_view value) {
  std::uint64_t n = 0;
  bool any = false;
  for (char c : value) {
    if (c == ',' || c == '.' || c == ' ') continue;
    if (c < '0' || c > '9' || n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return n;
}

struct PluralPick {
  std::string_view arm;
  const std::string* value;
};

// "name, plural, one {…} other {…}": the arm of the value's category, else its "other" arm.
std::optional<PluralPick> plural_pick(std::string_view inner, const Placeholders& values,
                                      std::string_view locale) {
  const auto first = inner.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = inner.find(',', first + 1);
  if (second == std::string_view::npos || trimmed(inner.substr(first + 1, second - first - 1)) != "plural")
    return std::nullopt;
  const auto name = trimmed(inner.substr(0, first));
  const auto found =
      std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == name; });
  if (found == values.end()) return std::nullopt;
  const auto number = shown_number(found->second);
  const std::string_view category = number ? plural_category(locale, *number) : "other";
  std::optional<std::string_view> picked, other;
  std::string_view arms = inner.substr(second + 1);
  for (std::size_t pos = 0;;) {
    const auto open = arms.find('{', pos);
    if (open == std::string_view::npos) break;
    const auto close = closing_brace(arms, open);
    if (close == std::string_view::npos) return std::nullopt;
    const auto selector = trimmed(arms.substr(pos, open - pos));
    const auto arm = arms.substr(open + 1, close - open - 1);
    if (selector == category) picked = arm;
    if (selector == "other") other = arm;
    pos = close + 1;
  }
  if (!picked) picked = other;
  if (!picked) return std::nullopt;
  return PluralPick{*picked, &found->second};
}

std::string fill_text(std::string_view text, const Placeholders& values, std::string_view locale,
                      const std::string* hash) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const auto open = hash ? text.find_first_of("{#", pos) : text.find('{', pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, open - pos));
    if (text[open] == '#') {
      out.append(*hash);
      pos = open + 1;
      continue;
    }
    const auto close = closing_brace(text, open);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      return out;
    }
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    const auto found =
        std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == inner; });
    if (found != values.end()) {
      out.append(found->second);
    } else if (auto plural = plural_pick(inner, values, locale)) {
      out.append(fill_text(plural->arm, values, locale, plural->value));
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
}

}  // namespace

std::string_view plural_category(std::string_view locale, std::uint64_t n) {
  const std::string_view language = locale.substr(0, locale.find_first_of("-_"));
  const std::uint64_t last = n % 10, last_two = n % 100;
  if (language == "ru") {
    if (last == 1 && last_two != 11) return "one";
    if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return "few";
    return "many";
  }
  if (language == "pl") {
    if (n == 1) return "one";
    if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return "few";
    return "many";
  }
  // French and Portuguese count 0 as one; the other languages only 1.
  if (language == "fr" || language == "pt") return n <= 1 ? "one" : "other";
  return n == 1 ? "one" : "other";
}

std::string fill_dialog_placeholders(std::string_view text, const Placeholders& values,
                                     std::string_view locale) {
  return fill_text(text, values, locale, nullptr);
}

std::string fill_dialog_placeholders(std::string_view text, const Placeholders& values) {
  return fill_text(text, values, "en", nullptr);
}

std::string clean_display_text(std::string_view text, std::size_t limit) {
  std::u32string kept;
  for (char32_t c : decode_all(text))
    if (white_space(c) || visible(c)) kept.push_back(c);
  std::u32string out;
  bool pending_space = false;
  for (const auto& cluster : clusters(kept)) {
    if (out.size() >= limit) break;
    if (white_space(cluster.front())) {
      if (!out.empty()) pending_space = true;
      continue;
    }
    if (joins_preceding_base(cluster)) continue;
    if (pending_space) {
      out.push_back(U' ');
      pending_space = false;
    }
    for (std::size_t i = 0; i < cluster.size() && i < 3 && out.size() < limit; ++i) out.push_back(cluster[i]);
  }
  return encode(out);
}

std::string keep_printable_chars(std::string_view text, std::size_t limit) {
  std::u32string out;
  for (char32_t c : decode_all(text)) {
    if (out.size() >= limit) break;
    if (printable(c)) out.push_back(c);
  }
  return encode(out);
}

std::string join_account_names(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const auto& n : names) {
    auto clean = keep_printable_chars(n, 64);
    if (!clean.empty() && !blank(clean)) kept.push_back(std::move(clean));
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size() && i < 5; ++i) {
    if (i) out += ", ";
    out += kept[i];
  }
  if (kept.size() > 5) out += ", \u2026";
  return out;
}

bool has_non_latin_letters(std::string_view text) {
  for (char32_t c : decode_all(text)) {
    if (c <= 0x7F || !alphabetic_or_numeric(c)) continue;
    if (in(c, 0x00C0, 0x024F) || in(c, 0x1E00, 0x1EFF)) continue;
    return true;
  }
  return false;
}

DialogTexts exit_confirm_dialog_text(std::string_view locale) {
  return {dialog_text(locale, "dialog.exit.title"), dialog_text(locale, "dialog.exit.body"),
          dialog_text(locale, "dialog.exit.confirm"), dialog_text(locale, "dialog.common.cancel")};
}

DialogTexts open_link_dialog_text(std::string_view locale, std::string_view host) {
  return {dialog_text(locale, "dialog.openLink.title"),
          fill(locale, "dialog.openLink.body", {{"host", std::string(host)}}),
          dialog_text(locale, "dialog.openLink.confirm"), dialog_text(locale, "dialog.common.cancel")};
}

DialogTexts realm_key_dialog_text(std::string_view locale, std::string_view realm_name,
                                  const RealmKeyRecord& realm, bool new_host) {
  const std::string name = clean_display_text(realm_name, 64);
  std::string host = realm.host_name ? clean_display_text(*realm.host_name, 40) : std::string();
  if (host.empty()) host = dialog_text(locale, "dialog.realmKey.noHost");
  std::string body = fill(locale, new_host ? "dialog.realmKey.newHostBody" : "dialog.realmKey.joinBody",
                          {{"name", name}, {"host", host}, {"key", realm.host_key}});
  if (has_non_latin_letters(name) || has_non_latin_letters(host)) {
    body += "\n\n" + dialog_text(locale, "dialog.realmKey.nonLatinNote");
  }
  return {dialog_text(locale, new_host ? "dialog.realmKey.newHostTitle" : "dialog.realmKey.joinTitle"),
          std::move(body),
          dialog_text(locale, new_host ? "dialog.realmKey.newHostConfirm" : "dialog.realmKey.joinConfirm"),
          dialog_text(locale, "dialog.common.cancel")};
}

std::optional<DialogTexts> new_account_dialog_text(std::string_view locale, std::string_view game_id) {
  const std::string game = dialog_text(locale, "dialog.newAccount.game." + std::string(game_id));
  if (game.empty()) return std::nullopt;
  return DialogTexts{fill(locale, "dialog.newAccount.title", {{"game", game}}),
                     fill(locale, "dialog.newAccount.body", {{"game", game}}),
                     dialog_text(locale, "dialog.newAccount.confirm"),
                     dialog_text(locale, "dialog.newAccount.decline")};
}

DialogTexts game_folder_dialog_text(std::string_view locale, std::string_view folder) {
  return {dialog_text(locale, "dialog.gravewindFolder.title"),
          fill(locale, "dialog.gravewindFolder.body", {{"folder", std::string(folder)}}),
          dialog_text(locale, "dialog.gravewindFolder.confirm"),
          dialog_text(locale, "dialog.gravewindFolder.cancel")};
}

DialogTexts folder_fix_dialog_text(std::string_view locale, std::string_view folder,
                                   const std::vector<std::string>& writers, std::string_view owner,
                                   bool take_ownership) {
  const std::string step =
      take_ownership ? dialog_text(locale, "dialog.gravewindFolderFix.ownerStep") : std::string();
  return {dialog_text(locale, "dialog.gravewindFolderFix.title"),
          fill(locale, "dialog.gravewindFolderFix.body",
               {{"folder", keep_printable_chars(folder, 400)},
                {"who", join_account_names(writers)},
                {"owner", keep_printable_chars(owner, 64)},
                {"ownerStep", step}}),
          dialog_text(locale, "dialog.gravewindFolderFix.confirm"),
          dialog_text(locale, "dialog.common.cancel")};
}

DialogTexts folder_manual_dialog_text(std::string_view locale, std::string_view folder,
                                      FolderFixReason reason, const std::vector<std::string>& accounts) {
  static constexpr std::string_view kReasonKeys[] = {"reasonWriters",    "reasonOwner",    "reasonLink",
                                                     "reasonUnreadable", "reasonAdmin",    "reasonRefused",
                                                     "reasonFailed",     "reasonElevated", "reasonInUse"};
  const std::string key =
      "dialog.gravewindFolderManual." + std::string(kReasonKeys[static_cast<int>(reason)]);
  const std::string reason_text = fill(locale, key, {{"who", join_account_names(accounts)}});
  return {dialog_text(locale, "dialog.gravewindFolderManual.title"),
          fill(locale, "dialog.gravewindFolderManual.body",
               {{"folder", keep_printable_chars(folder, 400)}, {"reason", reason_text}}),
          dialog_text(locale, "dialog.gravewindFolderManual.other"),
          dialog_text(locale, "dialog.gravewindFolderManual.close")};
}

DialogTexts folder_hint_dialog_text(std::string_view locale, std::string_view folder) {
  return {dialog_text(locale, "dialog.gravewindFolderHint.title"),
          fill(locale, "dialog.gravewindFolderHint.body", {{"folder", keep_printable_chars(folder, 400)}}),
          "", dialog_text(locale, "dialog.gravewindFolderHint.close")};
}

}  // namespace qlm::app
