#include "app/coded_error.hpp"

#include <cstdio>
#include <map>

#include "app/log_text.hpp"
#include "app/log_writer.hpp"
#include "app/session_log_hook.hpp"
#include "text/utf8.hpp"

namespace qlm::app {
namespace {

constexpr std::size_t kMaxDetailChars = 64;
constexpr std::size_t kMaxLoggedDetailChars = 500;

bool is_safe_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '+' ||
         c == '-' || c == '.' || c == ':' || c == '_';
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Quotes the sanitised detail, escaping backslash and quote, cut after 500 characters.
std::string quote_detail(std::string_view detail) {
  const std::string clean = sanitize_log_text(redact_log_secrets(detail));
  std::string out = "\"";
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < clean.size() && chars < kMaxLoggedDetailChars; ++chars) {
    std::size_t len;
    text::utf8::decode(clean, pos, len);
    if (clean[pos] == '\\' || clean[pos] == '"') out.push_back('\\');
    out.append(clean, pos, len);
    pos += len;
  }
  out.push_back('"');
  return out;
}

}  // namespace

bool detail_value_allowed(std::string_view value) {
  // Only ASCII passes the character rule, so for every value that can be kept the byte count
  // is the character count: a longer byte string is refused before any character is examined.
  if (value.empty() || value.size() > kMaxDetailChars) return false;
  for (char c : value)
    if (!is_safe_char(static_cast<unsigned char>(c))) return false;
  if (value.find("os error") != std::string_view::npos) return false;
  if (value.size() >= 2 && is_ascii_letter(value[0]) && value[1] == ':') return false;
  return true;
}

CodedError::CodedError(std::string_view code, const Details& details) : code_(code) {
  std::map<std::string, std::string> kept;  // std::string orders by bytes
  for (const auto& d : details)
    if (detail_value_allowed(d.value)) kept.insert_or_assign(d.key, d.value);
  details_.reserve(kept.size());
  for (auto& [key, value] : kept) details_.push_back({key, std::move(value)});
}

std::string CodedError::text() const {
  std::string out(code_);
  if (details_.empty()) return out;
  out.append(" {");
  bool first = true;
  for (const auto& [key, value] : details_) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    // Keys are the caller's fixed words; escape them anyway so the object stays valid JSON.
    for (char c : key) {
      if (c == '"' || c == '\\') out.push_back('\\');
      if (static_cast<unsigned char>(c) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        out.append(buf);
        continue;
      }
      out.push_back(c);
    }
    out.append("\":\"");
    out.append(value);
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

std::string format_coded_error(std::string_view code, const Details& details) {
  return CodedError(code, details).text();
}

void log_core_error(std::string_view code, std::string_view detail) {
  std::string line = "core error ";
  line.append(code);
  line.append(": ");
  line.append(quote_detail(detail));

  if (const SessionLogSink* sink = session_log_sink(); sink != nullptr && sink->is_launch_code(code)) {
    if (auto folder = sink->session_log_path()) sink->append_session_log(*folder, line);
  }
  // The console's copy is the log's own line: one line, no secret.
  const std::string clean = sanitize_log_text(redact_log_secrets(line));
  append_log_file(kLauncherLog, clean, true);
  std::string echo = "[launcher] " + clean + "\n";
  std::fwrite(echo.data(), 1, echo.size(), stderr);
}

std::string error_display_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace qlm::app
