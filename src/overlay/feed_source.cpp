#include "overlay/feed_source.hpp"

#include <algorithm>
#include <vector>

#include "files/stream_reader.hpp"
#include "game_modules/module_requests.hpp"
#include "platform/credentials/secret_text.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kPlatformPath = "/windows-x86_64";

// The body of a stream, at most cap + 1 bytes so an oversized one is seen without reading it.
[[nodiscard]] FeedDocument read_capped(platform::HttpStream& stream, std::size_t cap) {
  std::string body;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const std::size_t room = cap + 1 - body.size();
    auto n = stream.read(std::span(buffer.data(), std::min(buffer.size(), room)));
    if (!n) return std::unexpected(FeedDocumentError{FeedDocumentError::Kind::network});
    if (*n == 0) break;
    body.append(reinterpret_cast<const char*>(buffer.data()), *n);
    if (body.size() > cap) return std::unexpected(FeedDocumentError{FeedDocumentError::Kind::too_large});
  }
  return body;
}

bool is_lower_hex_digest(std::string_view text) { return feed::parse_hex32_lower(text).has_value(); }

}  // namespace

std::string trim_trailing_slashes(std::string_view base_url) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  return std::string(base_url);
}

FeedSource::FeedSource(std::string base_url, feed::ChannelCode channel,
                       std::optional<game_modules::ModuleCredential> credential)
    : base_url_(std::move(base_url)), channel_(channel), credential_(std::move(credential)) {}

std::unique_ptr<FeedSource> feed_source(std::string_view base_url, feed::ChannelCode channel,
                                        std::optional<game_modules::ModuleCredential> credential) {
  if (!game_modules::module_base_acceptable(base_url) || feed::channel_name(channel).empty()) return nullptr;
  // The stable feed is public: its source never carries the session.
  if (channel == feed::kChannelStable) credential.reset();
  return std::make_unique<FeedSource>(trim_trailing_slashes(base_url), channel, std::move(credential));
}

std::string FeedSource::channel_path(std::string_view head) const {
  return std::string(head) + "/" + std::string(feed::channel_name(channel_));
}

std::optional<platform::HttpRequest> FeedSource::feed_get_request(
    std::string_view url, std::chrono::milliseconds time_limit) const {
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = std::string(url);
  request.total_timeout = time_limit;
  request.headers.push_back({"Cache-Control", "no-cache", false});
  if (credential_) {
    // The bearer goes to the base's own origin and nowhere else.
    if (!game_modules::same_module_origin(url, base_url_)) return std::nullopt;
    request.headers.push_back(game_modules::bearer_header(*credential_));
  }
  return request;
}

FeedDocument FeedSource::fetch_feed_document(std::string_view path, std::size_t cap) const {
  using Kind = FeedDocumentError::Kind;
  auto client = game_modules::build_blocking_client();
  if (!client) return std::unexpected(FeedDocumentError{Kind::network});
  auto request = feed_get_request(base_url_ + std::string(path), kFeedDocumentTimeLimit);
  if (!request) return std::unexpected(FeedDocumentError{Kind::network});
  auto stream = (*client)->open(*request);
  for (auto& header : request->headers)
    if (header.sensitive) platform::wipe_string(header.value);
  if (!stream) return std::unexpected(FeedDocumentError{Kind::network});
  const long status = (*stream)->head().status;
  if (status != 200)
    return std::unexpected(FeedDocumentError{Kind::status, static_cast<std::uint16_t>(status)});
  return read_capped(**stream, cap);
}

FeedDocument FeedSource::fetch_overlay_index() {
  return fetch_feed_document(channel_path("/overlay") + std::string(kPlatformPath), kOverlayIndexCap);
}

FeedDocument FeedSource::fetch_overlay_index_at(std::uint64_t sequence) {
  return fetch_feed_document(
      channel_path("/overlay") + std::string(kPlatformPath) + "/" + std::to_string(sequence),
      kOverlayIndexCap);
}

FeedDocument FeedSource::fetch_guard_manifest(std::uint64_t sequence) {
  return fetch_feed_document(
      channel_path("/guard-manifests") + std::string(kPlatformPath) + "/" + std::to_string(sequence),
      kGuardManifestCap);
}

std::expected<std::unique_ptr<files::ByteReader>, files::FetchError> FeedSource::fetch_file(
    std::string_view sha256, std::optional<files::ByteRange> range, const files::StopAsked& stop) {
  if (!is_lower_hex_digest(sha256))
    return std::unexpected(files::FetchError{files::FetchError::Kind::Status, 400});
  auto request = feed_get_request(base_url_ + channel_path("/overlay") + "/files/" + std::string(sha256),
                                  kOverlayFileTimeLimit);
  if (!request) return std::unexpected(files::FetchError{files::FetchError::Kind::Transport});
  std::optional<game_modules::ByteRange> asked;
  if (range) asked = game_modules::ByteRange{range->first, range->last};
  auto stream = game_modules::open_module_request(std::move(*request), asked, false, stop);
  if (!stream) return std::unexpected(game_modules::fetch_error_of(stream.error()));
  return files::http_body_reader(std::move(*stream));
}

}  // namespace qlm::overlay
