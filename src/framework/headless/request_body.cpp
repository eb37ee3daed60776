#include "framework/headless/request_body.hpp"

#include <cctype>
#include <cstdint>

namespace qlm::fw::headless {
namespace {

// A body over its bound is still read to its end, up to this much, and dropped: a connection
// closed with bytes unread is reset, and the caller would lose the answer that says why.
constexpr std::uint64_t kMaxDroppedBody = 64ull * 1024 * 1024;

bool has_chunked_body(const httplib::Request& req) {
  std::string te = req.get_header_value("Transfer-Encoding");
  for (auto& c : te) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return te.find("chunked") != std::string::npos;
}

}  // namespace

std::optional<std::string> bounded_body(const httplib::Request& req, const httplib::ContentReader& reader,
                                        std::size_t limit, httplib::Response& res) {
  std::string body;
  const auto length = req.get_header_value("Content-Length");
  if (!length.empty() || has_chunked_body(req)) {
    const std::uint64_t declared = length.empty()       ? 0
                                   : length.size() > 12 ? UINT64_MAX
                                                        : std::stoull("0" + length);
    if (declared > kMaxDroppedBody) {  // too long even to read and drop
      res.status = 413;
      return std::nullopt;
    }
    bool too_large = declared > limit;
    std::uint64_t dropped = 0;
    const bool read = reader([&](const char* data, std::size_t n) {
      if (too_large || body.size() + n > limit) {
        too_large = true;
        dropped += n;
        return dropped <= kMaxDroppedBody;
      }
      body.append(data, n);
      return true;
    });
    if (too_large || res.status == 413) {
      res.status = 413;
      return std::nullopt;
    }
    if (!read) {
      res.status = 400;
      return std::nullopt;
    }
  }
  return body;
}

}  // namespace qlm::fw::headless
