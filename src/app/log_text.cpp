/*
 * Formats UTC timestamps and cleans text for log lines. Redaction runs in two passes: token shapes
 * are replaced across the whole text first, then a scan from left to right tries each word as a
 * URL, an authorisation scheme and a field name, in that order. The helpers of the scan append to
 * the shared output and move the position past what they consumed. The sanitiser is separate and
 * walks the text by decoded character; nothing is kept between calls.
 */
#include "app/log_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

#include "app/token_shape.hpp"
#include "text/utf8.hpp"

namespace qlm::app {
namespace {

// C++ division rounds towards zero, which would put times before 1970 on the wrong day: -1 / 86400
// is 0, and this gives -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Control and invisible format characters, as closed ranges.
constexpr std::array<std::pair<char32_t, char32_t>, 27> kInvisible{{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
    {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};
constexpr std::pair<char32_t, char32_t> kVariationSupplement{0xE0100, 0xE01EF};

// Both ends of a range belong to it, so the joiner U+200D falls in 0x200B to 0x200F.
bool is_invisible(char32_t cp) {
  for (const auto& [lo, hi] : kInvisible)
    if (cp >= lo && cp <= hi) return true;
  return cp >= kVariationSupplement.first && cp <= kVariationSupplement.second;
}

// Only the text is lowered, so `word` must already be in small letters. A word that would run past
// the end does not match.
bool iequals_at(std::string_view text, std::size_t pos, std::string_view word) {
  if (pos + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
  return true;
}

// Closing quotes and brackets end a URL, so those around it in prose or JSON stay in the log.
bool is_url_end(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>' ||
         c == '`' || c == ')' || c == ']' || c == ',';
}

// Decides where an unquoted value ends. "&" is among the stops, so in "code=x&state=y" only x is
// redacted.
bool is_token_char(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '\'' && c != ',' && c != ';' &&
         c != '&' && c != '}' && c != ')';
}

// "-" belongs to a name, so "X-QLM-Token" is judged as one word.
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

bool is_token_body_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// How a field name marks its value. Names are compared in small letters without "_" and "-", so
// snake_case, camelCase and header spellings ("refresh_token", "refreshToken", "X-QLM-Token") match alike.
enum class SecretName { none, secret, code };

// Names whose values are secrets wherever they appear (JSON, forms, headers): these whole names,
// and any name ending in one of the suffixes.
constexpr std::array<std::string_view, 5> kSecretNames{"passwd", "mfacode", "emailcode", "recoverycode",
                                                       "codeverifier"};
constexpr std::array<std::string_view, 4> kSecretSuffixes{"password", "token", "secret", "ticket"};

// "X-QLM-Token" becomes "xqlmtoken" and matches the suffix "token". "code" counts only as the
// whole name, so "status_code" is none.
SecretName secret_name(std::string_view ident) {
  std::string name;
  name.reserve(ident.size());
  for (char c : ident)
    if (c != '_' && c != '-') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (name == "code") return SecretName::code;
  for (std::string_view n : kSecretNames)
    if (name == n) return SecretName::secret;
  for (std::string_view suffix : kSecretSuffixes)
    if (name.ends_with(suffix)) return SecretName::secret;
  return SecretName::none;
}

// An error code such as "AUTH_FAILED": upper-case letters, digits and "_", with a letter.
bool is_error_code(std::string_view value) {
  bool letter = false;
  for (char c : value) {
    if (c >= 'A' && c <= 'Z')
      letter = true;
    else if (!(c >= '0' && c <= '9') && c != '_')
      return false;
  }
  return letter;
}

// Any run of one of the account service's token prefixes and at least 43 base64url characters,
// wherever it stands, becomes "[redacted]".
std::string redact_token_shapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The search looks for these three letters only, so every prefix in token_prefix::all has to
    // begin with them to be found.
    const std::size_t at = text.find("qlm", pos);
    if (at == std::string_view::npos) break;
    std::size_t body = std::string_view::npos;
    for (std::string_view prefix : token_prefix::all)
      if (text.substr(at, prefix.size()) == prefix) body = at + prefix.size();
    std::size_t end = body;
    if (body != std::string_view::npos)
      while (end < text.size() && is_token_body_char(text[end])) ++end;
    // A run that is too short is ordinary text. Only the three letters are copied before the
    // search resumes, so a token starting later in the same run is still found.
    if (body == std::string_view::npos || end - body < token_body_length) {
      out.append(text.substr(pos, at + 3 - pos));
      pos = at + 3;
      continue;
    }
    out.append(text.substr(pos, at - pos));
    out.append("[redacted]");
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

// When the identifier text[pos, end) names a secret and a value follows (after "=" or ":"),
// writes the name with the value redacted and moves `pos` past the value.
bool redact_named_value(std::string_view text, std::size_t& pos, std::size_t end, std::string& out) {
  // Each return of false comes before `pos` or `out` is touched, so the caller can still copy the
  // word unchanged.
  const SecretName kind = secret_name(text.substr(pos, end - pos));
  if (kind == SecretName::none) return false;
  // A quote just before the name marks a JSON-like key; the same quote may then stand between the
  // name and the separator.
  const char key_quote = pos > 0 && (text[pos - 1] == '"' || text[pos - 1] == '\'') ? text[pos - 1] : '\0';
  std::size_t v = end;
  if (key_quote && v < text.size() && text[v] == key_quote) ++v;
  while (v < text.size() && text[v] == ' ') ++v;
  // Without a separator the name is an ordinary word, as in "token expired".
  if (v >= text.size() || (text[v] != '=' && text[v] != ':')) return false;
  // A bare "code" counts only in forms and queries (code=...); a JSON "code" unless it holds an
  // error code, so a logged record's "code":"AUTH_..." stays readable.
  if (kind == SecretName::code && !key_quote && text[v] != '=') return false;
  ++v;
  while (v < text.size() && text[v] == ' ') ++v;
  std::size_t e = v;
  std::string_view value;
  const bool quoted = v < text.size() && (text[v] == '"' || text[v] == '\'');
  if (quoted) {
    const char q = text[v];
    e = v + 1;
    while (e < text.size() && text[e] != q) {
      // A backslash takes the next character with it, so an escaped quote does not end the value
      // early. If the closing quote is absent, the value runs to the end of the text.
      if (text[e] == '\\' && e + 1 < text.size()) ++e;
      ++e;
    }
    value = text.substr(v + 1, std::min(e, text.size()) - v - 1);
    if (e < text.size()) ++e;
  } else {
    while (e < text.size() && is_token_char(text[e])) ++e;
    value = text.substr(v, e - v);
    if (value.empty()) return false;
  }
  // "AUTH_FAILED" stays readable, while "123456" has no letter and is redacted.
  if (kind == SecretName::code && is_error_code(value)) return false;
  out.append(text.substr(pos, v - pos));
  // The quotes are written back, so "token": "abc" becomes "token": "[redacted]" and a JSON line
  // keeps its form.
  out.append(quoted ? std::string(1, text[v]) + "[redacted]" + text[v] : std::string("[redacted]"));
  pos = e;
  return true;
}

// Copies one URL starting at `pos` (its scheme) without user info, query or fragment.
std::size_t copy_url(std::string_view text, std::size_t pos, std::size_t scheme_end, std::string& out) {
  std::size_t end = scheme_end + 3;
  while (end < text.size() && !is_url_end(text[end])) ++end;
  std::string_view url = text.substr(pos, end - pos);
  std::size_t auth_begin = scheme_end + 3 - pos;
  // The authority is cut off before the search for "@", so an "@" in the path is not taken for the
  // end of user info.
  std::size_t auth_end = url.find_first_of("/?#", auth_begin);
  if (auth_end == std::string_view::npos) auth_end = url.size();
  std::string_view authority = url.substr(auth_begin, auth_end - auth_begin);
  // The last "@" counts, since a password may itself hold one.
  std::size_t at = authority.rfind('@');
  out.append(url.substr(0, auth_begin));
  out.append(at == std::string_view::npos ? authority : authority.substr(at + 1));
  std::string_view rest = url.substr(auth_end);
  std::size_t cut = rest.find_first_of("?#");
  out.append(rest.substr(0, cut));
  // The end includes the dropped query and fragment, so the caller never scans or copies them.
  return end;
}

}  // namespace

// Turns days since 1970 into a date by counting years from 1 March, which puts the leap day last.
// For 0 seconds: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving 1970-01-01.
std::string format_log_timestamp(std::int64_t seconds, std::uint32_t millis) {
  const std::int64_t days = floor_div(seconds, 86400);
  // Floored days keep this within 0 to 86399 for negative times too: -1 gives 23:59:59 of the day
  // before.
  const std::int64_t sod = seconds - days * 86400;
  const std::int64_t hour = sod / 3600, minute = (sod % 3600) / 60, second = sod % 60;
  const std::int64_t z = days + 719468;
  // The Gregorian calendar repeats every 400 years, which are 146097 days.
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the year of the era stays within 0 to 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0; five months from March span 153 days, which gives the month
  // lengths without a table.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03uZ",
                static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(hour), static_cast<long long>(minute), static_cast<long long>(second),
                millis % 1000);
  return buf;
}

std::string sanitize_log_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // Printable ASCII, the common case, is copied as a run.
    std::size_t run = pos;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
    if (run > pos) {
      out.append(text, pos, run - pos);
      pos = run;
      continue;
    }
    std::size_t len;
    // The loop advances by `len`, so the decoder must set it to at least 1 for invalid bytes as
    // well.
    const char32_t cp = text::utf8::decode(text, pos, len);
    if (cp == text::utf8::kInvalid) {
      text::utf8::append(out, 0xFFFD);
    } else if (is_invisible(cp)) {
      // Each character gets its own space, so a line break written as CR LF becomes two.
      out.push_back(' ');
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

std::string redact_log_secrets(std::string_view input) {
  // Has to come first: copy_url keeps the path of a URL, and a token standing there would
  // otherwise reach the log. `text` views this string, which must outlive the scan.
  const std::string shaped = redact_token_shapes(input);
  const std::string_view text = shaped;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // Matching begins only at a letter that does not follow a name character, so the middle of a
    // word is never tried.
    if (!std::isalpha(static_cast<unsigned char>(c)) || (pos > 0 && is_ident_char(text[pos - 1]))) {
      out.push_back(c);
      ++pos;
      continue;
    }
    // A URL: letters, then "://".
    std::size_t s = pos;
    while (s < text.size() && (std::isalnum(static_cast<unsigned char>(text[s])) || text[s] == '+' ||
                               text[s] == '-' || text[s] == '.'))
      ++s;
    if (text.substr(s, 3) == "://") {
      pos = copy_url(text, pos, s, out);
      continue;
    }
    // An authorisation scheme followed by its credential.
    bool credential = false;
    // In "Authorization: Bearer abc" the first word is copied as a plain name, then "Bearer "
    // matches here and abc is replaced.
    for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
      if (!iequals_at(text, pos, scheme)) continue;
      std::size_t v = pos + scheme.size();
      while (v < text.size() && text[v] == ' ') ++v;
      std::size_t e = v;
      while (e < text.size() && is_token_char(text[e])) ++e;
      // With no credential after the scheme, the word falls through to the field name check.
      if (e > v) {
        out.append(text.substr(pos, v - pos));
        out.append("[redacted]");
        pos = e;
        credential = true;
        break;
      }
    }
    if (credential) continue;
    // A field name: a secret's value is redacted.
    std::size_t end = pos;
    while (end < text.size() && is_ident_char(text[end])) ++end;
    if (redact_named_value(text, pos, end, out)) continue;
    // The word starts with a letter, so `end` lies past `pos` and the scan moves on.
    out.append(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

}  // namespace qlm::app
