#include "app/log_text.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

#include "app/utf8.hpp"

namespace qlm::app {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Control and invisible format characters, as closed ranges.
constexpr std::array<std::pair<char32_t, char32_t>, 27> kInvisible{{
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x0600, 0x0605},
    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2},
    {0x115F, 0x1160}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};
constexpr std::pair<char32_t, char32_t> kVariationSupplement{0xE0100, 0xE01EF};

bool is_invisible(char32_t cp) {
    for (const auto& [lo, hi] : kInvisible)
        if (cp >= lo && cp <= hi) return true;
    return cp >= kVariationSupplement.first && cp <= kVariationSupplement.second;
}

bool iequals_at(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
    return true;
}

bool is_url_end(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == '`' || c == ')' || c == ']' || c == ',';
}

bool is_token_char(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '\'' && c != ',' && c != ';' &&
           c != '&' && c != '}' && c != ')';
}

// Field names whose values are secrets wherever they appear (JSON, forms, headers).
constexpr std::array<std::string_view, 12> kSecretKeys{
    "password", "passwd", "refresh_token", "refreshtoken", "access_token", "accesstoken", "id_token",
    "client_secret", "token", "mfacode", "emailcode", "code"};

// Copies one URL starting at `pos` (its scheme) without user info, query or fragment.
std::size_t copy_url(std::string_view text, std::size_t pos, std::size_t scheme_end, std::string& out) {
    std::size_t end = scheme_end + 3;
    while (end < text.size() && !is_url_end(text[end])) ++end;
    std::string_view url = text.substr(pos, end - pos);
    std::size_t auth_begin = scheme_end + 3 - pos;
    std::size_t auth_end = url.find_first_of("/?#", auth_begin);
    if (auth_end == std::string_view::npos) auth_end = url.size();
    std::string_view authority = url.substr(auth_begin, auth_end - auth_begin);
    std::size_t at = authority.rfind('@');
    out.append(url.substr(0, auth_begin));
    out.append(at == std::string_view::npos ? authority : authority.substr(at + 1));
    std::string_view rest = url.substr(auth_end);
    std::size_t cut = rest.find_first_of("?#");
    out.append(rest.substr(0, cut));
    return end;
}

}  // namespace

std::string format_log_timestamp(std::int64_t seconds, std::uint32_t millis) {
    const std::int64_t days = floor_div(seconds, 86400);
    const std::int64_t sod = seconds - days * 86400;
    const std::int64_t hour = sod / 3600, minute = (sod % 3600) / 60, second = sod % 60;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03uZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(hour),
                  static_cast<long long>(minute), static_cast<long long>(second), millis % 1000);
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
        const char32_t cp = utf8::decode(text, pos, len);
        if (cp == utf8::kInvalid) {
            utf8::append(out, 0xFFFD);
        } else if (is_invisible(cp)) {
            out.push_back(' ');
        } else {
            out.append(text.substr(pos, len));
        }
        pos += len;
    }
    return out;
}

std::string redact_log_secrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A URL: letters, then "://".
        if (std::isalpha(static_cast<unsigned char>(c)) &&
            (pos == 0 || !std::isalnum(static_cast<unsigned char>(text[pos - 1])))) {
            std::size_t s = pos;
            while (s < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[s])) || text[s] == '+' || text[s] == '-' ||
                    text[s] == '.'))
                ++s;
            if (text.substr(s, 3) == "://") {
                pos = copy_url(text, pos, s, out);
                continue;
            }
            // An authorisation scheme followed by its credential.
            for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
                if (iequals_at(text, pos, scheme)) {
                    std::size_t v = pos + scheme.size();
                    while (v < text.size() && text[v] == ' ') ++v;
                    std::size_t e = v;
                    while (e < text.size() && is_token_char(text[e])) ++e;
                    if (e > v) {
                        out.append(text.substr(pos, v - pos));
                        out.append("[redacted]");
                        pos = e;
                        goto next;
                    }
                }
            }
            // A secret field name, followed by = or : (JSON keys come quoted).
            for (std::string_view key : kSecretKeys) {
                if (!iequals_at(text, pos, key)) continue;
                std::size_t k = pos + key.size();
                if (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_'))
                    continue;
                std::size_t v = k;
                bool quoted_key = pos > 0 && text[pos - 1] == '"';
                if (quoted_key && v < text.size() && text[v] == '"') ++v;
                while (v < text.size() && text[v] == ' ') ++v;
                if (v >= text.size() || (text[v] != '=' && text[v] != ':')) continue;
                // "code" only counts in forms and queries (code=...), so a logged record's
                // "code":"AUTH_..." stays readable.
                if (key == "code" && (text[v] != '=' || quoted_key)) continue;
                ++v;
                while (v < text.size() && text[v] == ' ') ++v;
                out.append(text.substr(pos, v - pos));
                if (v < text.size() && text[v] == '"') {
                    std::size_t e = v + 1;
                    while (e < text.size() && text[e] != '"') {
                        if (text[e] == '\\' && e + 1 < text.size()) ++e;
                        ++e;
                    }
                    out.append("\"[redacted]\"");
                    pos = e < text.size() ? e + 1 : e;
                } else {
                    std::size_t e = v;
                    while (e < text.size() && is_token_char(text[e])) ++e;
                    out.append("[redacted]");
                    pos = e;
                }
                goto next;
            }
            out.append(text.substr(pos, s - pos));
            pos = s;
            continue;
        }
        out.push_back(c);
        ++pos;
    next:;
    }
    return out;
}

}  // namespace qlm::app
