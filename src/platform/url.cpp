/*
 * Turns raw text into a Url, or none, and joins a Url back into text. Input is cleaned, the scheme
 * is read and refused unless special, and file URLs then take their own branch while the others
 * are cut into user info, host, port and tail. A host goes through one gate, which yields a
 * bracketed IPv6, a dotted IPv4 or an ASCII domain; the tail is split into path, query and
 * fragment, each encoded with its own set. Parts are stored already encoded, so the join only adds
 * separators. The one shared state is an IDNA handle, opened on first use.
 */
#include "platform/url.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace qlm::platform {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }
bool is_slash(char c) { return c == '/' || c == '\\'; }  // special URLs treat '\' as '/'

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// The sets decide which characters a part must escape. path builds on query, and userinfo on path,
// so a character added to query reaches those two as well as special_query.
enum class EncodeSet { fragment, query, special_query, path, userinfo };

// '%' is in none of the sets, so an escape already in the input is kept: "%20" stays "%20" rather
// than becoming "%2520".
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;  // C0 controls and everything above ASCII
  switch (set) {
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query:
      return in_set(c, EncodeSet::query) || c == '\'';
    case EncodeSet::path:
      return in_set(c, EncodeSet::query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::userinfo:
      return in_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
  }
  return true;
}

std::string percent_encode(std::string_view in, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size());
  for (char ch : in) {
    // The unsigned form keeps bytes above 0x7F from turning negative in the shift and index; "é"
    // is two UTF-8 bytes and becomes "%C3%A9".
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// Decodes in a single pass and keeps a '%' without two hex digits as it is. "%2541" gives "%41",
// which is not decoded again.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// ---- IPv4 ----

// One part of an IPv4 address in decimal, octal (leading 0) or hexadecimal (0x); none on failure.
// Values are capped just above 2^32 so an overlong part still fails the range checks.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // "0x7f" is 127 and "010" is 8, while a bare "0x" leaves no digits and counts as 0. A lone "0"
  // stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (radix == 16 && is_hex(c))
      d = hex_value(c);
    else if (radix == 10 && is_digit(c))
      d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7')
      d = c - '0';
    else
      return std::nullopt;
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (v > (1ull << 33)) v = (1ull << 33);
  }
  return v;
}

// The parts are views into the argument's text, so they must not outlive it. There is at least one
// part, which lets callers use back() even on empty input.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether a host must be an IPv4 address. An all-digit last label counts even when it is
// no valid number, so "1.08" is refused by parse_ipv4 instead of passing as a domain.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes that the earlier ones leave: with two parts the limit is
  // 2^24, so "127.1" is 1 + (127 << 24), or 127.0.0.1. With four parts it is 256.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t ip = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ip += numbers[i] << (8 * (3 - i));
  return std::to_string((ip >> 24) & 255) + "." + std::to_string((ip >> 16) & 255) + "." +
         std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}

// ---- IPv6 ----

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  // piece is the next slot to fill. compress is the slot after the one zero piece that "::" skips
  // at once, or -1 while no "::" was seen; a second "::" is refused.
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char { return i < in.size() ? in[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < in.size()) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= static_cast<std::size_t>(length);
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < in.size()) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[static_cast<std::size_t>(piece)] =
            static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single ':' at the end announces a piece that never comes; "1::" passes because its
      // second ':' is handled at the top of the loop.
      if (p >= in.size()) return std::nullopt;
    } else if (p < in.size()) {
      return std::nullopt;
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Pieces read after "::" move to the end, and the zeros they swap with fill the gap. For "1::8",
  // piece is 3 and compress 2, so one swap sends the 8 from slot 2 to slot 7. Without "::" all
  // eight pieces must have been given.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // Compress the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[static_cast<std::size_t>(j)] == 0) ++j;
    // The strict comparison keeps the first of equal runs, and best_len starting at 1 leaves a
    // lone zero piece written as 0.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (best == i) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = a[static_cast<std::size_t>(i)];
    std::string piece;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const char d = kHex[(v >> shift) & 15];
      if (!piece.empty() || d != '0' || shift == 0) piece.push_back(d);
    }
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// ---- hosts ----

bool forbidden_domain_char(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
    // A '%' still here after decoding comes from a doubled or broken escape, such as "%2541" in
    // the host.
    case '%':
      return true;
    default:
      return false;
  }
}

// The URL standard's domain to ASCII: UTS #46 processing, non-transitional, with the joiner and
// bidirectional checks and neither hyphen nor DNS length checks, so that a label that is not
// valid Punycode ("xn--" followed by anything) or decodes to what IDNA disallows is refused.
const UIDNA* uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &err);
    // A failed open is remembered as null for the rest of the run, and a host without brackets is
    // then refused, dotted IPv4 included.
    return U_SUCCESS(err) ? made : nullptr;
  }();
  return idna;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  const UIDNA* idna = uts46();
  // The size limit keeps both the domain length and the fourfold buffer within the int32_t lengths
  // that ICU takes.
  if (idna == nullptr || domain.size() > 1 << 20) return std::nullopt;
  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  out.data(), static_cast<int32_t>(out.size()), &info, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err) || (info.errors & ~kIgnored) != 0 || length <= 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> parse_host(std::string_view input) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    auto a = parse_ipv6(input.substr(1, input.size() - 2));
    if (!a) return std::nullopt;
    return serialize_ipv6(*a);
  }
  // Order matters: decoding and IDNA mapping can both produce ASCII delimiters or digits, so the
  // forbidden characters and the IPv4 form are checked on the result. "%31.1" becomes "1.1" and
  // ends as 1.0.0.1.
  const std::string domain = percent_decode(input);
  if (domain.find('\0') != std::string::npos) return std::nullopt;
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  for (char c : *ascii)
    if (forbidden_domain_char(static_cast<unsigned char>(c))) return std::nullopt;
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// ---- path ----

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  std::string l;
  for (char c : s) l.push_back(lower(c));
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

std::string parse_path(std::string_view s) {
  if (!s.empty() && is_slash(s[0])) s.remove_prefix(1);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < s.size() && !is_slash(s[end])) ++end;
    const bool last = end >= s.size();
    const std::string_view seg = s.substr(start, end - start);
    if (is_double_dot(seg)) {
      // A ".." at the root has nothing to remove and is dropped: "/../a" gives "/a".
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves a trailing slash: "/a/b/.." and "/a/." both give "/a/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(seg)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(seg, EncodeSet::path));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& seg : segments) {
    out.push_back('/');
    out.append(seg);
  }
  return out;
}

// Splits "path?query#fragment" (the text after the host) into the URL's parts.
void parse_tail(std::string_view tail, Url& url) {
  // The fragment is cut off first because a '?' behind '#' belongs to it: "/a#b?c" has no query.
  const auto hash = tail.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = percent_encode(tail.substr(hash + 1), EncodeSet::fragment);
    tail = tail.substr(0, hash);
  }
  const auto q = tail.find('?');
  if (q != std::string_view::npos) {
    url.query = percent_encode(tail.substr(q + 1), EncodeSet::special_query);
    tail = tail.substr(0, q);
  }
  url.path = parse_path(tail);
}

// Trims control characters and spaces at the ends and drops tabs and line breaks anywhere, so a
// scheme broken over two lines still reads as one. The parser's views point into this cleaned
// copy.
std::string preprocess(std::string_view input) {
  std::size_t b = 0, e = input.size();
  while (b < e && static_cast<unsigned char>(input[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(input[e - 1]) <= 0x20) --e;
  std::string out;
  for (char c : input.substr(b, e - b))
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

}  // namespace

std::optional<Url> parse_url(std::string_view raw) {
  const std::string input = preprocess(raw);
  std::string_view in = input;
  // Text without a scheme ends here or at the scheme check: "/a" has no leading letter, and
  // "example.com:80" has the scheme "example.com", which is not special.
  if (in.empty() || !is_alpha(in[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < in.size() && (is_alpha(in[colon]) || is_digit(in[colon]) || in[colon] == '+' ||
                               in[colon] == '-' || in[colon] == '.'))
    ++colon;
  if (colon >= in.size() || in[colon] != ':') return std::nullopt;
  Url url;
  for (char c : in.substr(0, colon)) url.scheme.push_back(lower(c));
  if (!is_special(url.scheme)) return std::nullopt;
  std::string_view rest = in.substr(colon + 1);

  if (url.scheme == "file") {
    // With fewer than two slashes there is no host, and the whole rest is the tail: "file:/x" has
    // the path "/x".
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
      rest.remove_prefix(2);
      const auto end = rest.find_first_of("/\\?#");
      const std::string_view host = rest.substr(0, end);
      if (is_windows_drive_letter(host)) {
        parse_tail(rest, url);  // file://C:/x keeps the drive in the path
      } else {
        if (!host.empty()) {
          auto h = parse_host(host);
          if (!h) return std::nullopt;
          // A file URL on localhost is treated like one without a host, so both are stored with an
          // empty host and compare equal.
          url.host = (*h == "localhost") ? "" : *h;
        }
        parse_tail(end == std::string_view::npos ? std::string_view{} : rest.substr(end), url);
      }
    } else {
      parse_tail(rest, url);
    }
    if (url.path.empty()) url.path.push_back('/');
    return url;
  }

  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  const auto auth_end = rest.find_first_of("/\\?#");
  const std::string_view authority = rest.substr(0, auth_end);
  const std::string_view tail =
      auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);
  std::string_view host_port = authority;
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto pw = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, pw), EncodeSet::userinfo);
    if (pw != std::string_view::npos)
      url.password = percent_encode(userinfo.substr(pw + 1), EncodeSet::userinfo);
    host_port = authority.substr(at + 1);
    if (host_port.empty()) return std::nullopt;
  }
  // The port starts at the first ':' outside brackets.
  std::size_t port_colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    if (host_port[i] == '[')
      in_brackets = true;
    else if (host_port[i] == ']')
      in_brackets = false;
    else if (host_port[i] == ':' && !in_brackets) {
      port_colon = i;
      break;
    }
  }
  const std::string_view host_text = host_port.substr(0, port_colon);
  if (host_text.empty()) return std::nullopt;
  auto host = parse_host(host_text);
  if (!host) return std::nullopt;
  url.host = *host;
  if (port_colon != std::string_view::npos) {
    const std::string_view digits = host_port.substr(port_colon + 1);
    if (!digits.empty()) {
      std::uint32_t port = 0;
      for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking inside the loop keeps port small enough that the multiplication cannot
        // overflow, however many digits follow.
        if (port > 65535) return std::nullopt;
      }
      if (port != default_port(url.scheme)) url.port = static_cast<std::uint16_t>(port);
    }
  }
  parse_tail(tail, url);
  if (url.path.empty()) url.path.push_back('/');
  return url;
}

std::optional<std::uint16_t> url_port_or_default(const Url& url) {
  if (url.port) return url.port;
  return default_port(url.scheme);
}

std::string Url::href() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) {
      out.push_back(':');
      out.append(password);
    }
    out += "@";
  }
  out += host;
  if (port) {
    out.push_back(':');
    out.append(std::to_string(*port));
  }
  out += path;
  // Tests presence, not content, so an empty query keeps its '?'.
  if (query) {
    out.push_back('?');
    out.append(*query);
  }
  if (fragment) {
    out.push_back('#');
    out.append(*fragment);
  }
  return out;
}

}  // namespace qlm::platform
