#include "files/stream_reader.hpp"

namespace qlm::files {
namespace {

class StreamReader final : public ByteReader {
 public:
  explicit StreamReader(std::unique_ptr<platform::HttpStream> stream) : stream_(std::move(stream)) {}
  std::expected<std::size_t, ReadFailure> read(std::span<std::uint8_t> buffer, const StopAsked& stop) override {
    auto n = stream_->read(buffer, stop);
    if (!n) return std::unexpected(ReadFailure::Failed);
    return *n;
  }

 private:
  std::unique_ptr<platform::HttpStream> stream_;
};

}  // namespace

std::unique_ptr<ByteReader> http_body_reader(std::unique_ptr<platform::HttpStream> stream) {
  return std::make_unique<StreamReader>(std::move(stream));
}

FetchError fetch_error_of(const game_modules::FetchFailure& failure) {
  using From = game_modules::FetchFailure::Kind;
  using To = FetchError::Kind;
  switch (failure.kind) {
    case From::range_ignored: return FetchError{To::BadRange};
    case From::not_sent: return FetchError{To::Transport};
    case From::http_status:
    case From::module_refusal: return FetchError{To::Status, failure.status};
    case From::rate_limited:
      return FetchError{To::TooManyRequests, 429, static_cast<std::uint32_t>(failure.wait_secs)};
    case From::not_authorised: return FetchError{To::Refused};
  }
  return FetchError{To::Transport};
}

}  // namespace qlm::files
