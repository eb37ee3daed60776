#pragma once
// The HTTP side of the overlay feed: one source per refresh of a channel, through which the
// controller fetches the signed overlay index and guard manifest (the document fetcher) and the
// download engine fetches overlay files by digest (the file source). The base is the game's
// pinned module base; a pre-release source carries the module-session credential, which is sent
// only to the base's own origin.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_source.hpp"
#include "game_modules/module_credentials.hpp"
#include "platform/http/http_client.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

inline constexpr std::size_t kOverlayIndexCap = 6'291'456;  // 6 MiB
inline constexpr std::size_t kGuardManifestCap = 524'288;   // 512 KiB
inline constexpr std::chrono::seconds kFeedDocumentTimeLimit{5};
inline constexpr std::chrono::seconds kOverlayFileTimeLimit{21'600};

struct FeedDocumentError {
  enum class Kind { network = 0, status = 1, too_large = 2 };
  Kind kind = Kind::network;
  std::uint16_t status = 0;  // for `status`
  friend bool operator==(const FeedDocumentError&, const FeedDocumentError&) = default;
};
using FeedDocument = std::expected<std::string, FeedDocumentError>;

// The documents of a channel's feed, as the feed check asks for them.
class FeedDocumentFetcher {
 public:
  virtual ~FeedDocumentFetcher() = default;
  // The channel's current overlay envelope.
  [[nodiscard]] virtual FeedDocument fetch_overlay_index() = 0;
  // The envelope of one sequence.
  [[nodiscard]] virtual FeedDocument fetch_overlay_index_at(std::uint64_t sequence) = 0;
  // The guard manifest envelope of a sequence.
  [[nodiscard]] virtual FeedDocument fetch_guard_manifest(std::uint64_t sequence) = 0;
};

class FeedSource final : public FeedDocumentFetcher, public files::FileSource {
 public:
  // Built by feed_source.
  FeedSource(std::string base_url, feed::ChannelCode channel,
             std::optional<game_modules::ModuleCredential> credential);

  const std::string& base_url() const noexcept { return base_url_; }
  feed::ChannelCode channel() const noexcept { return channel_; }
  bool holds_credential() const noexcept { return credential_.has_value(); }

  // A GET of the URL with the time limit and "Cache-Control: no-cache"; with a credential, only
  // for a URL of the base's origin, carrying the bearer. None when that does not hold.
  std::optional<platform::HttpRequest> feed_get_request(std::string_view url,
                                                        std::chrono::milliseconds time_limit) const;
  // The body of base + path, read up to the cap.
  [[nodiscard]] FeedDocument fetch_feed_document(std::string_view path, std::size_t cap) const;

  [[nodiscard]] FeedDocument fetch_overlay_index() override;
  [[nodiscard]] FeedDocument fetch_overlay_index_at(std::uint64_t sequence) override;
  [[nodiscard]] FeedDocument fetch_guard_manifest(std::uint64_t sequence) override;

  // An overlay file by its digest: a digest that is not 64 of 0-9 and a-f fails like a 400
  // without a request.
  [[nodiscard]] std::expected<std::unique_ptr<files::ByteReader>, files::FetchError> fetch_file(
      std::string_view sha256, std::optional<files::ByteRange> range, const files::StopAsked& stop) override;

 private:
  std::string channel_path(std::string_view head) const;

  std::string base_url_;
  feed::ChannelCode channel_;
  std::optional<game_modules::ModuleCredential> credential_;
};

// None when the base is not an https URL with a host or the channel is unknown; trailing "/"
// are removed from the base; a stable source keeps no credential.
std::unique_ptr<FeedSource> feed_source(std::string_view base_url, feed::ChannelCode channel,
                                        std::optional<game_modules::ModuleCredential> credential);

// The base without its trailing "/".
std::string trim_trailing_slashes(std::string_view base_url);

}  // namespace qlm::overlay
