/*
 * Adapts an HTTP stream to the ByteReader that the transfer loop reads from, taking ownership of
 * the stream.
 */
#include "files/stream_reader.hpp"

namespace qlm::files {
namespace {

class StreamReader final : public ByteReader {
 public:
  explicit StreamReader(std::unique_ptr<platform::HttpStream> stream) : stream_(std::move(stream)) {}
  [[nodiscard]] std::expected<std::size_t, ReadFailure> read(std::span<std::uint8_t> buffer,
                                                             const StopAsked& stop) override {
    auto n = stream_->read(buffer, stop);
    // Every stream error becomes Failed, never Interrupted, so stream_file_body does not retry it;
    // a count of 0 passes through as the end.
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

}  // namespace qlm::files
