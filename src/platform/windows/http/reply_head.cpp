/*
 * Turns the head WinHTTP has received into the exchange's response: the status first, then a name
 * and value per header line, then the declared body length. The raw block is narrowed, cut at line
 * feeds and trimmed on the way. A missing status is an error, while missing headers still count as
 * success with the status alone.
 */
#include "platform/windows/http/reply_head.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/http/winhttp_errors.hpp"

namespace qlm::platform::windows::winhttp {

namespace {

// Header bytes come back widened one unit per byte; narrowed the same way.
std::string narrow_header(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

// The result views the caller's characters, so it must not outlive them.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> content_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : text) {
    // The limit is 1844674407370955160: ten times that plus 9 still fits in 64 bits. A digit after
    // a larger length, a sign or a comma gives nullopt.
    if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

}  // namespace

[[nodiscard]] std::expected<void, HttpError> read_head(Exchange& exchange) {
  HINTERNET request = exchange.request();
  DWORD status = 0;
  DWORD size = sizeof status;
  if (request == nullptr ||
      !WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::unexpected(network_error("the reply has no status"));
  }
  exchange.response.status = static_cast<long>(status);
  size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // On success size is the byte count without the closing null, so this cuts off the spare units.
  raw.resize(size / sizeof(wchar_t));
  const std::string text = narrow_header(raw);
  std::size_t start = text.find('\n');  // after the status line
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    // With "HTTP/1.1 200 OK\r\nA: b\r\n", start is 16 and end 22, so the line is the five
    // characters "A: b\r".
    std::string_view line(text.data() + start + 1,
                          (end == std::string::npos ? text.size() : end) - start - 1);
    // Moved on before the continue below, or a skipped line would be read again without end.
    start = end;
    line = trim(line);
    const auto colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    exchange.response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
  }
  if (auto declared = exchange.response.header("Content-Length"))
    exchange.declared_length = content_length(*declared);
  return {};
}

}  // namespace qlm::platform::windows::winhttp
