/*
 * Sends one GET per fetch and hands back a reader over the open response. fetch_file judges the
 * status and headers before any body byte is read and maps a refused reply to a kind of
 * FetchError. On success the returned Reader takes over the stream, so the body is pulled later
 * through its read calls and does not depend on the source staying alive.
 */
#pragma once
// A file source over the program's HTTP transport for the tests and benchmarks: GET
// PREFIX + sha256, with the Range header for a range, judged as the module requests judge them.
#include <charconv>
#include <memory>
#include <string>

#include "files/file_source.hpp"
#include "platform/http/http_client.hpp"
#include "platform/http/http_range.hpp"

namespace qlm::test {

class HttpFileSource : public files::FileSource {
 public:
  HttpFileSource(std::shared_ptr<platform::HttpClient> http, std::string url_prefix)
      : http_(std::move(http)), prefix_(std::move(url_prefix)) {}

  std::expected<std::unique_ptr<files::ByteReader>, files::FetchError> fetch_file(
      std::string_view sha256, std::optional<files::ByteRange> range, const files::StopAsked& stop) override {
    using files::FetchError;
    platform::HttpRequest request{platform::HttpMethod::Get, prefix_ + std::string(sha256), {}, std::nullopt};
    if (range) request.headers.push_back({"Range", platform::range_header_value(*range)});
    auto stream = http_->open(request, stop);
    if (!stream) return std::unexpected(FetchError{FetchError::Kind::Transport});
    const auto& head = (*stream)->head();
    // Without a range only 200 passes, so a 206 to a plain request ends as a Status error. With a
    // range the verdict below replaces this value.
    bool ok = head.status == 200;
    if (range) {
      const auto judged = platform::classify_range_reply(head.status, head.header("Content-Range"), *range);
      if (judged == platform::RangeReply::BadRange)
        return std::unexpected(FetchError{FetchError::Kind::BadRange});
      // Whole passes as well, so the caller may get a body longer than the range and has to bound
      // its own reading.
      ok = judged == platform::RangeReply::Partial || judged == platform::RangeReply::Whole;
    }
    if (!ok) {
      if (head.status == 429) {
        // from_chars leaves wait unchanged when the text does not start with a number, so a
        // missing header or a date gives 60 and "7" gives 7.
        std::uint32_t wait = 60;
        if (auto text = head.header("Retry-After"))
          std::from_chars(text->data(), text->data() + text->size(), wait);
        return std::unexpected(FetchError{FetchError::Kind::TooManyRequests, 429, wait});
      }
      return std::unexpected(FetchError{FetchError::Kind::Status, static_cast<std::uint16_t>(head.status)});
    }
    return std::make_unique<Reader>(std::move(*stream));
  }

 private:
  struct Reader : files::ByteReader {
    explicit Reader(std::unique_ptr<platform::HttpStream> s) : stream(std::move(s)) {}
    std::expected<std::size_t, files::ReadFailure> read(std::span<std::uint8_t> buffer,
                                                        const files::StopAsked& stop) override {
      auto n = stream->read(buffer, stop);
      if (!n) return std::unexpected(files::ReadFailure::Failed);
      return *n;
    }
    std::unique_ptr<platform::HttpStream> stream;
  };
  std::shared_ptr<platform::HttpClient> http_;
  std::string prefix_;
};

}  // namespace qlm::test
